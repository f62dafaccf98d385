// xiema: programs CDMA push-to-talk radios over a serial cable.
#include "windows.h"
#include "form_style.h"
#include "translations.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("xiema"));
    // No display name: the platform would append it to every window's title.
    xiema::ui::InstallChineseTranslations(app);
    xiema::ui::InstallFontSubstitutes();
    xiema::Windows windows;
    windows.mainWindow.show();
    // xiema-bench measures start-up to the window shown.
    if (qEnvironmentVariableIsSet("XIEMA_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
