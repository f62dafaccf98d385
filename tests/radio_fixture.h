#pragma once
// A virtual radio on its own pseudo-terminal in a private folder, for one test at a time.
#include "virtual_radio.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace xiema::test {

class RadioFixture {
public:
    RadioFixture()
    {
        // Never list or open the machine's own serial devices (its console among them).
        qputenv("XIEMA_NO_MACHINE_PORTS", "1");
        qputenv("XIEMA_VIRTUAL_DIR", dir.path().toLocal8Bit());
        radio = std::make_unique<VirtualRadio>(dir.path(), QStringLiteral("radio"));
        QString error;
        if (!radio->Start(&error))
            qFatal("virtual radio: %s", qPrintable(error));
    }
    QString port() const { return radio->PortPath(); }
    // The port as the port box and `xiema-cli ports` list it.
    QString portName() const { return QFileInfo(radio->PortPath()).fileName(); }

    QTemporaryDir dir;
    std::unique_ptr<VirtualRadio> radio;
};

// Hex of a frame, for readable comparisons.
inline QByteArray Hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

// Puts a counted text into a memory image at the address.
inline void PutText(QByteArray &memory, int address, const QByteArray &text)
{
    memory[address] = char(text.size());
    memory.replace(address + 1, text.size(), text);
}

} // namespace xiema::test
