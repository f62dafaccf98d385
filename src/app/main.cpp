// xiema: programs CDMA push-to-talk radios over a serial cable.
#include "windows.h"
#include "form_style.h"
#include "messages.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("xiema"));
    QGuiApplication::setApplicationDisplayName(xiema::msg::AppTitle);
    xiema::ui::InstallFontSubstitutes();
    xiema::Windows windows;
    windows.mainWindow.show();
    // xiema-bench measures start-up to the window shown.
    if (qEnvironmentVariableIsSet("XIEMA_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
