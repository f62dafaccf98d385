// xiema-cli: the radio operations of xiema from the command line; needs no display.
#include "cli.h"
#include "terminal.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("xiema"));
    xiema::cli::PrepareConsole();
    QTextStream out(stdout);
    QTextStream err(stderr);
    xiema::cli::Io io{out, err, xiema::cli::PromptWithoutEcho, 0};
    const int code = xiema::cli::RunCli(app.arguments().mid(1), io);
    out.flush();
    err.flush();
    return code;
}
