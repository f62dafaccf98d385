/*
 * Runs xiema-cli as a child process and plays the operator at its keyboard. The constructor writes
 * the settings and the profile, start() launches the batch, and repeated calls of serve() read its
 * output, keep the memory of each radio that ended and put an erased one in its place.
 * RunBenches() drives several benches from one thread by polling them in turn. After the run,
 * collect() adds the radios still connected, so that taken covers those too.
 */
#include "support/batch_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

namespace xiema::test {

bool WriteText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The settings go to xiema/xiema.ini under the folder that environment() names as XDG_CONFIG_HOME,
// so the two must agree on that path.
Bench::Bench(const QString &url, const QString &passwordFile, const QString &name, int lanes, const QString &rowsFile)
    : name_(name), radios(lanes, name + "-radio", RadioBench::Started, RadioBench::Erased), rows_(rowsFile)
{
    QDir(config_.path()).mkpath("xiema");
    WriteText(config_.filePath("xiema/xiema.ini"), "[records]\ndatabase=" + url.toUtf8()
                                                       + "\npassword_file=" + passwordFile.toUtf8()
                                                       + "\nbench=" + name.toUtf8() + "\n");
    WriteText(radios.dir.filePath("profile.ini"), Profile);
}

// A test that fails midway leaves the batch running; it is ended here before the folders and
// radios it uses go away.
Bench::~Bench()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

QProcessEnvironment Bench::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XIEMA_DEALER_PASSWORD", "580937");
    env.insert("XIEMA_NO_MACHINE_PORTS", "1");
    env.insert("XIEMA_VIRTUAL_DIR", radios.dir.path());
    env.insert("XDG_CONFIG_HOME", config_.path());
    env.insert("XDG_CONFIG_DIRS", config_.path());
    // The records go to the server; only the spool, if it is ever needed, is the bench's own.
    env.insert("XIEMA_RECORDS_FILE", config_.filePath("records.sqlite"));
    env.insert("XIEMA_RECORDS_SPOOL", config_.filePath("records.spool"));
    return env;
}

// Output and parse position start afresh, while done and taken carry on, so a rerun on the same
// bench adds to the earlier counts.
bool Bench::start(const QString &job, const QStringList &more)
{
    out.clear();
    err.clear();
    parsed_ = 0;
    process.setProcessEnvironment(environment());
    process.start(QCoreApplication::applicationDirPath() + "/xiema-cli",
                  QStringList{"batch", radios.dir.filePath("profile.ini"), rows_, "--report", report(), "--ports",
                              radios.ports.join(','), "--shared-job", job}
                      + more);
    if (!process.waitForStarted(10000))
        return false;
    // One Enter for each port: three ports get three line feeds at once.
    process.write(QByteArray(radios.ports.size(), '\n'));
    return true;
}

// A line whose outcome has not arrived yet does not match; parsed_ moves only past whole matches,
// so the next call finds that line again.
void Bench::serve()
{
    err += QString::fromUtf8(process.readAllStandardError());
    out += QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression ended(QStringLiteral("^(\\S+): \\S+ \\S+: (完成 \\(done\\)|失败 \\(failed\\))"),
                                          QRegularExpression::MultilineOption);
    auto it = ended.globalMatch(out, parsed_);
    while (it.hasNext()) {
        const auto match = it.next();
        parsed_ = int(match.capturedEnd());
        const int k = radios.indexOf(match.captured(1));
        if (k < 0)
            continue;
        // The memory has to be copied before fresh() replaces the radio.
        taken << radios.radios[size_t(k)]->Memory();
        if (match.captured(2).startsWith(QStringLiteral("完成")))
            ++done;
        radios.fresh(k);
        if (swap && process.state() == QProcess::Running)
            process.write("\n");
    }
}

// An erased radio has FFh as its length bytes, so RowHeld() gives nothing and it is left out.
void Bench::collect()
{
    for (const auto &radio : radios.radios)
        if (!RowHeld(radio->Memory()).isEmpty())
            taken << radio->Memory();
}

QString Bench::cli(const QStringList &args, int *code)
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QCoreApplication::applicationDirPath() + "/xiema-cli", args);
    p.waitForFinished(60000);
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

QString Bench::release(const QString &job, const QString &row, const QString &port, int *code)
{
    return cli({"jobs", job, "--release", row, radios.dir.filePath("profile.ini"), rows_, "--port", port}, code);
}

bool RunBenches(const QList<Bench *> &benches, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        for (Bench *bench : benches)
            bench->serve();
        if (std::all_of(benches.begin(), benches.end(), [](Bench *b) { return b->finished(); })) {
            // A last pass picks up what a process wrote between its previous turn and its end.
            for (Bench *bench : benches)
                bench->serve();
            return true;
        }
        // Waiting runs the event loop, which the processes and virtual radios may need to move on.
        QTest::qWait(50);
    }
    for (Bench *bench : benches)
        qWarning().noquote() << bench->name_ << "did not end:\n" << bench->out << bench->err;
    return false;
}

} // namespace xiema::test
