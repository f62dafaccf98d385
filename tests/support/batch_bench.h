#pragma once
// Benches sharing one job, as an operator runs each: xiema-cli batch --shared-job in a process of
// its own, with its own settings (the server, the bench's name), report and virtual radios. Each
// Enter programs the radio on a free port; when a radio is done (or failed), the operator takes it
// off (its memory is kept) and connects an erased one. The shared-job tests and the benchmark use it.
#include "fleet/fleet_types.h"
#include "support/radio_fixture.h"

#include <QProcess>
#include <QTemporaryDir>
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

bool WriteText(const QString &path, const QByteArray &text);

class Bench {
public:
    // url: [records] database=; passwordFile: its password_file=.
    Bench(const QString &url, const QString &passwordFile, const QString &name, int lanes, const QString &rowsFile);
    ~Bench();

    QProcessEnvironment environment() const;
    QString report() const { return radios.dir.filePath("report.csv"); }

    // Starts the batch and presses Enter once for each port.
    bool start(const QString &job, const QStringList &more = {});
    // Swaps each radio that finished for an erased one and presses Enter for it.
    void serve();
    bool finished() const { return process.state() == QProcess::NotRunning; }
    int exitCode() const { return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1; }
    // The radios still on the ports that hold a row, as if taken off at the end.
    void collect();
    // Runs xiema-cli with this bench's settings; waits for it.
    QString cli(const QStringList &args, int *code);
    // `jobs JOB --release ROW` with this bench's profile and rows, decided by the radio on port.
    QString release(const QString &job, const QString &row, const QString &port, int *code);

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
bool RunBenches(const QList<Bench *> &benches, int timeoutMs = WaitMs);

} // namespace xiema::test
