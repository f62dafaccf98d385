// xiema-cli: the radio operations of xiema from the command line; needs no display.
#include "cli.h"
#include "terminal.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    int code = 0;
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("xiema"));
        xiema::cli::PrepareConsole();
        QTextStream out(stdout);
        QTextStream err(stderr);
        xiema::cli::Io io{out, err, xiema::cli::PromptWithoutEcho, 0};
        code = xiema::cli::RunCli(app.arguments().mid(1), io);
        out.flush();
        err.flush();
    } // the application's end also ends the program's record keeper and its thread
    return xiema::cli::EndProcess(code);
}
