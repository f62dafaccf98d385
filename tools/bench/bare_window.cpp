// The yardstick for start-up: a bare Qt window, shown and closed as xiema-bench does with xiema.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(746, 515);
    window.show();
    if (qEnvironmentVariableIsSet("XIEMA_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
