// xiema-cli: the radio operations of xiema from the command line; needs no display.
#include "cli.h"
#include "record_keeper.h"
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
        // Before the application's end: Qt SQL closes the connections it still knows of then, from
        // this thread, even one the store's thread is opening for a command that stopped at once.
        xiema::SetProgramRecordKeeper(nullptr);
    }
    return xiema::cli::EndProcess(code);
}
