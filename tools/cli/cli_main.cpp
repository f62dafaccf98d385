// xiema-cli: the radio operations of xiema from the command line; needs no display.
#include "cli/cli.h"
#include "configuration/read_configuration.h"
#include "cli/terminal.h"

#include <QGuiApplication>
#include <QTextStream>
#include <cstring>
#include <memory>

namespace {

// handover sets text in fonts, which only a GUI application has; the others need none.
bool PaintsDocuments(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "handover") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    int code = 0;
    {
        std::unique_ptr<QCoreApplication> application;
        if (PaintsDocuments(argc, argv)) {
            xiema::cli::PrepareDocumentPlatform();
            application = std::make_unique<QGuiApplication>(argc, argv);
        } else {
            application = std::make_unique<QCoreApplication>(argc, argv);
        }
        QCoreApplication &app = *application;
        QCoreApplication::setApplicationName(QStringLiteral("xiema"));
        xiema::cli::PrepareConsole();
        const xiema::Configuration configuration = xiema::ReadConfiguration();
        xiema::UsePortListing(configuration.ports);
        QTextStream out(stdout);
        QTextStream err(stderr);
        xiema::cli::Io io{out, err, xiema::cli::PromptWithoutEcho, 0, xiema::cli::OutputColumns()};
        code = xiema::cli::RunCli(app.arguments().mid(1), io, configuration);
        out.flush();
        err.flush();
    }
    return xiema::cli::EndProcess(code);
}
