#pragma once
// Benches sharing one job, as an operator runs each: xiema-cli batch --shared-job in a process of
// its own, with its own settings (the server, the bench's name), report and virtual radios. Each
// Enter programs the radio on a free port; when a radio is done (or failed), the operator takes it
// off (its memory is kept) and connects an erased one. The shared-job tests and the benchmark use it.
#include "fleet_types.h"
#include "radio_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>

namespace xiema::test {

inline const QByteArray Profile = "[main]\nip=10.0.0.1\nphone=on\n[apn]\nname=cmnet\npassword=apnpw\n"
                           "[gps]\naddress=gps.example\nport=9000\n";
inline constexpr int WaitMs = 240000;

// Rows acc1, acc2, ... with terminal IDs 1, 2, ...
inline QByteArray ManyRows(int count)
{
    QByteArray rows = "account,password,phone,id\n";
    for (int n = 1; n <= count; ++n)
        rows += QStringLiteral("acc%1,pw%1,1380000000%1,%1\n").arg(n).toUtf8();
    return rows;
}

inline QString Key(int n)
{
    return FleetRowKey(QStringLiteral("acc%1").arg(n), QString::number(n));
}

inline QString CountedText(const QByteArray &memory, int address)
{
    const int size = quint8(memory[address]);
    return size == 0xFF ? QString() : QString::fromLatin1(memory.mid(address + 1, size));
}

// The row a radio's memory holds whole (account and terminal ID), or nothing.
inline QString RowHeld(const QByteArray &memory)
{
    const QString account = CountedText(memory, 0x20);
    const QString id = CountedText(memory, 0xB0);
    return account.isEmpty() || id.isEmpty() ? QString() : FleetRowKey(account, id);
}

inline bool WritesSeen(const VirtualRadio &radio)
{
    const QList<QByteArray> frames = radio.Frames();
    return std::any_of(frames.begin(), frames.end(), [](const QByteArray &f) { return f.startsWith(QByteArray("W\0", 2)); });
}

inline bool WriteText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

class Bench {
public:
    // url: [records] database=; passwordFile: its password_file=.
    Bench(const QString &url, const QString &passwordFile, const QString &name, int lanes, const QString &rowsFile)
        : name_(name), radios(lanes, name + "-radio", RadioBench::Started, RadioBench::Erased), rows_(rowsFile)
    {
        QDir(config_.path()).mkpath("xiema");
        WriteText(config_.filePath("xiema/xiema.ini"), "[records]\ndatabase=" + url.toUtf8()
                                                           + "\npassword_file=" + passwordFile.toUtf8()
                                                           + "\nbench=" + name.toUtf8() + "\n");
        WriteText(radios.dir.filePath("profile.ini"), Profile);
    }
    ~Bench()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    QProcessEnvironment environment() const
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
    QString report() const { return radios.dir.filePath("report.csv"); }

    // Starts the batch and presses Enter once for each port.
    bool start(const QString &job, const QStringList &more = {})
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
        process.write(QByteArray(radios.ports.size(), '\n'));
        return true;
    }
    // Swaps each radio that finished for an erased one and presses Enter for it.
    void serve()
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
            taken << radios.radios[size_t(k)]->Memory();
            if (match.captured(2).startsWith(QStringLiteral("完成")))
                ++done;
            radios.fresh(k);
            if (swap && process.state() == QProcess::Running)
                process.write("\n");
        }
    }
    bool finished() const { return process.state() == QProcess::NotRunning; }
    int exitCode() const { return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1; }
    // The radios still on the ports that hold a row, as if taken off at the end.
    void collect()
    {
        for (const auto &radio : radios.radios)
            if (!RowHeld(radio->Memory()).isEmpty())
                taken << radio->Memory();
    }
    // Runs xiema-cli with this bench's settings; waits for it.
    QString cli(const QStringList &args, int *code)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QCoreApplication::applicationDirPath() + "/xiema-cli", args);
        p.waitForFinished(60000);
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }

    QString name_;
    QTemporaryDir config_;
    RadioBench radios;
    QString rows_;
    QProcess process;
    QString out;
    QString err;
    int parsed_ = 0;
    int done = 0;
    bool swap = true;
    QList<QByteArray> taken; // the memories of the radios taken off
};

// Serves every bench until all have ended.
inline bool RunBenches(const QList<Bench *> &benches, int timeoutMs = WaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        for (Bench *bench : benches)
            bench->serve();
        if (std::all_of(benches.begin(), benches.end(), [](Bench *b) { return b->finished(); })) {
            for (Bench *bench : benches)
                bench->serve();
            return true;
        }
        QTest::qWait(50);
    }
    for (Bench *bench : benches)
        qWarning().noquote() << bench->name_ << "did not end:\n" << bench->out << bench->err;
    return false;
}

} // namespace xiema::test
