// xiema-cli batch's status line, as the operator sees it: on a terminal one line redrawn in place
// below the radios' lines; on a pipe none of its redrawing.
#include "support/radio_fixture.h"

#include <QProcess>
#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using namespace xiema::test;

namespace {

const QByteArray Profile = "[main]\nip=10.0.0.1\nphone=on\n";
const QByteArray Rows = "account,password,phone,id\nacc1,pw1,13800000001,1\nacc2,pw2,13800000002,2\n";

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

struct Output {
    int code = -1;
    QString out; // stdout: the pseudo-terminal's side, or the pipe
    QString err;
};

// A batch of two radios, one Enter each; stdout on a terminal of 100 columns when asked.
Output Batch(RadioBench &radios, bool terminal)
{
    const QString profile = WriteFile(radios.dir, "profile.ini", Profile);
    const QString rows = WriteFile(radios.dir, "rows.csv", Rows);
    const QStringList args{"batch", profile, rows, "--report", radios.dir.filePath("rows-report.csv"),
                           "--ports", radios.ports.join(u','), "--fast"};
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    if (terminal && ::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        qFatal("openpty: %s", strerror(errno));
    QProcess cli;
    QProcessEnvironment env = ProgramEnvironment();
    env.insert("XIEMA_DEALER_PASSWORD", "580937");
    cli.setProcessEnvironment(env);
    if (terminal) {
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        cli.setChildProcessModifier([slave] { ::dup2(slave, STDOUT_FILENO); });
    }
    cli.start(QCoreApplication::applicationDirPath() + "/xiema-cli", args);
    Output output;
    if (!cli.waitForStarted(10000))
        return output;
    if (terminal)
        ::close(slave);
    cli.write("\n\n");
    cli.closeWriteChannel();
    QByteArray seen;
    const auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; terminal && (n = ::read(master, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, n);
    };
    QElapsedTimer clock;
    clock.start();
    while (cli.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        QTest::qWait(20);
        drain();
    }
    if (cli.state() != QProcess::NotRunning) {
        cli.kill();
        cli.waitForFinished();
    }
    drain();
    if (terminal)
        ::close(master);
    output.code = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    output.out = QString::fromUtf8(terminal ? seen : cli.readAllStandardOutput());
    output.err = QString::fromUtf8(cli.readAllStandardError());
    return output;
}

} // namespace

class TestBatchStatus : public QObject {
    Q_OBJECT

private slots:
    // Each radio's line comes above the status line, which is erased and drawn again after it,
    // and says at the end that both are done; nothing of it is left once the batch ends.
    void onATerminalOneLineIsKeptInPlace()
    {
        RadioBench radios(2, QStringLiteral("radio"), RadioBench::Started, RadioBench::Erased);
        const Output run = Batch(radios, true);
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        const QString erase = QStringLiteral("\r\x1b[K");
        QVERIFY2(run.out.contains(erase + QStringLiteral("0/2 完成 (done) · 2 待写 (left)")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("2/2 完成 (done) · 0 待写 (left)")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("台/小时 (per hour)")), qPrintable(run.out));
        // The terminal turns "\n" into "\r\n": a radio's line is a line of its own, the status
        // line never is.
        for (const QString &line : run.out.split(QStringLiteral("\r\n"))) {
            const QString last = line.section(erase, -1);
            if (line.contains(QStringLiteral("完成 (done)")) && !line.contains(QStringLiteral("待写")))
                QVERIFY2(line.startsWith(erase) || !line.contains(erase), qPrintable(line));
            QVERIFY2(!last.contains(QStringLiteral("待写 (left)")), qPrintable("a status line ended a line: " + line));
        }
        QVERIFY2(run.out.contains(QStringLiteral("2 done, 0 failed")), qPrintable(run.out));
        // No line is wider than the terminal, or the redraw would leave its first rows behind.
        for (const QString &piece : run.out.split(erase)) {
            const QString status = piece.section(u'\r', 0, 0);
            if (!status.contains(QStringLiteral("待写")))
                continue;
            int columns = 0;
            for (const QChar c : status)
                columns += c.unicode() >= 0x2E80 ? 2 : 1;
            QVERIFY2(columns < 100, qPrintable(status));
        }
    }

    // Output to a pipe or a file carries no redrawing, and a short batch no status line at all.
    void onAPipeThereIsNone()
    {
        RadioBench radios(2, QStringLiteral("radio"), RadioBench::Started, RadioBench::Erased);
        const Output run = Batch(radios, false);
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("2 done, 0 failed")), qPrintable(run.out));
        QVERIFY2(!run.out.contains(u'\r') && !run.out.contains(QStringLiteral("\x1b[")), qPrintable(run.out));
        QVERIFY2(!run.out.contains(QStringLiteral("台/小时")), qPrintable(run.out));
    }
};

QTEST_MAIN(TestBatchStatus)
#include "test_batch_status.moc"
