#pragma once
// Virtual radios, each on its own pseudo-terminal, in one private folder that the port list reads:
// one for a window or an operation, several for the command line's and the fleet's lanes.
#include "support/memory_image.h"
#include "link/ports.h"
#include "virtual_radio/virtual_radio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

namespace xiema::test {

// The environment of a program a test starts: it finds the radios where this process looks for
// ports, and never the machine's own serial devices.
inline QProcessEnvironment ProgramEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XIEMA_NO_MACHINE_PORTS"), QStringLiteral("1"));
    env.insert(QStringLiteral("XIEMA_VIRTUAL_DIR"), CurrentPortListing().virtualFolder);
    return env;
}

class RadioBench {
public:
    enum Start { Started, PluggedLater };
    enum Memory { Shipped, Erased };
    // Radios named prefix0, prefix1...; PluggedLater: each port comes up with fresh().
    RadioBench(int count, const QString &prefix, Start start = Started, Memory memory = Shipped)
        : RadioBench(Names(count, prefix), start, memory)
    {
    }
    RadioBench(const QStringList &names, Start start, Memory memory)
    {
        // Never list or open the machine's own serial devices (its console among them).
        UsePortListing({dir.path(), false});
        for (const QString &name : names) {
            radios.push_back(std::make_unique<VirtualRadio>(dir.path(), name));
            ports << QDir(dir.path()).absoluteFilePath(name);
            if (memory == Erased)
                radios.back()->Erase();
            if (start == Started) {
                if (const auto started = radios.back()->Start(); !started)
                    qFatal("virtual radio: %s", qPrintable(started.why()));
            }
        }
    }
    // A fresh radio on the port: erased, with these faults; a pulled one is plugged back.
    void fresh(int k, const RadioFaults &faults = {})
    {
        VirtualRadio &radio = *radios[size_t(k)];
        if (!radio.Running()) {
            radio.Stop();
            QVERIFY(radio.Start());
        }
        radio.Erase();
        radio.SetFaults(faults);
        radio.ClearFrames();
    }
    int indexOf(const QString &port) const { return int(ports.indexOf(port)); }
    static QStringList Names(int count, const QString &prefix)
    {
        QStringList names;
        for (int k = 0; k < count; ++k)
            names << prefix + QString::number(k);
        return names;
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<VirtualRadio>> radios;
    QStringList ports; // the paths of the radios' links
};

// One virtual radio, started, for one test at a time.
class RadioFixture : public RadioBench {
public:
    RadioFixture() : RadioBench({QStringLiteral("radio")}, Started, Shipped), radio(radios.front().get()) {}
    QString port() const { return radio->PortPath(); }
    // The port as the port box and `xiema-cli ports` list it.
    QString portName() const { return QFileInfo(radio->PortPath()).fileName(); }

    VirtualRadio *radio;
};

// Hex of a frame, for readable comparisons.
inline QByteArray Hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

} // namespace xiema::test
