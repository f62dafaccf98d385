// xiema: programs CDMA push-to-talk radios over a serial cable.
#include "forms.h"
#include "form_style.h"
#include "messages.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("xiema"));
    QGuiApplication::setApplicationDisplayName(xiema::msg::AppTitle);
    xiema::ui::InstallFontSubstitutes();
    xiema::Forms forms;
    forms.Form1.show();
    return app.exec();
}
