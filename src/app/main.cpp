// xiema: programs CDMA push-to-talk radios over a serial cable.
#include "configuration/read_configuration.h"
#include "ui/program_windows.h"
#include "ui/form_style.h"
#include "records/record_keeper.h"
#include "ui/prompter.h"
#include "ui/translations.h"
#include "version.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    // Answered before the application starts: it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("xiema %s\n", XIEMA_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: xiema [--version] [Qt options]\n"
                        "Programs CDMA push-to-talk radios over a serial cable; see xiema(1) and xiema-cli(1).\n");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("xiema"));
    QCoreApplication::setApplicationVersion(QStringLiteral(XIEMA_VERSION));
    // No display name: the platform would append it to every window's title.
    xiema::ui::InstallChineseTranslations(app);
    xiema::ui::InstallFontSubstitutes();
    const xiema::Configuration configuration = xiema::ReadConfiguration();
    xiema::UsePortListing(configuration.ports);
    const xiema::ui::Prompter prompter(configuration.remembered, configuration.messageLog);
    // Ended before the application, with the store's thread.
    const std::unique_ptr<xiema::RecordKeeper> records =
        xiema::MakeRecordKeeper(configuration.records, configuration.server, configuration.bench);
    xiema::Windows windows(*records, configuration, prompter);
    // The records window reads the store every operation of this program records into.
    windows.mainWindow.setRecordStore(&windows.mainWindow.records().store());
    windows.mainWindow.show();
    // xiema-bench measures start-up to the window shown; the package check reads the title shown.
    if (qEnvironmentVariableIsSet("XIEMA_QUIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, &app, [&windows] {
            QTextStream(stdout) << windows.mainWindow.windowTitle() << Qt::endl;
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
