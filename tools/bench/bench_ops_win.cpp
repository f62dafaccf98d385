// xiema-bench-ops: the benchmark's single operations on Windows, against a radio on a COM port
// (under wine: the virtual radio's pseudo-terminal). Prints the same Markdown table as xiema-bench.
#include "bench_operations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace xiema;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Times xiema's single operations against a radio on a COM port.");
    parser.addHelpOption();
    const QCommandLineOption portOpt("port", "The radio's COM port.", "port", "COM5");
    const QCommandLineOption repsOpt("reps", "Runs of each operation (default 5).", "n", "5");
    parser.addOptions({portOpt, repsOpt});
    parser.process(app);
    const int reps = std::max(1, parser.value(repsOpt).toInt());
    Session session{parser.value(portOpt), QStringLiteral("580937")};
    RadioLink link;
    QTextStream out(stdout);
    return PrintOperationTimes(link, session, reps, out) == 0 ? 0 : 1;
}
