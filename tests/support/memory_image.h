#pragma once
// A radio's parameter memory as a test expects it or starts a radio with: erased (FFh), with
// each field the test names as a counted text at its address.
#include "virtual_radio/virtual_radio.h"

#include <QByteArray>
#include <QStringList>

namespace xiema::test {

// Puts a counted text into a memory image at the address.
inline void PutText(QByteArray &memory, int address, const QByteArray &text)
{
    memory[address] = char(text.size());
    memory.replace(address + 1, text.size(), text);
}

class MemoryImage {
public:
    MemoryImage() : bytes_(VirtualRadio::MemorySize, char(0xFF)) {}
    MemoryImage &main(const QByteArray &ip, const QByteArray &account, const QByteArray &password, bool phoneOn)
    {
        PutText(bytes_, 0x10, ip);
        PutText(bytes_, 0x20, account);
        PutText(bytes_, 0x30, password);
        bytes_[0x40] = phoneOn ? '\x01' : '\x00';
        return *this;
    }
    MemoryImage &phoneByte(char value)
    {
        bytes_[0x40] = value;
        return *this;
    }
    MemoryImage &dealer(const QByteArray &password = "580937")
    {
        PutText(bytes_, 0x48, password);
        return *this;
    }
    MemoryImage &apn(const QByteArray &name, const QByteArray &password)
    {
        PutText(bytes_, 0x50, name);
        PutText(bytes_, 0x70, password);
        return *this;
    }
    // The terminal phone is kept as 12 digits, padded with leading zeros.
    MemoryImage &gps(const QByteArray &address, const QByteArray &port, const QByteArray &phone, const QByteArray &id)
    {
        PutText(bytes_, 0x80, address + ',' + port);
        PutText(bytes_, 0xA0, QByteArray(12 - std::min<qsizetype>(12, phone.size()), '0') + phone);
        PutText(bytes_, 0xB0, id);
        return *this;
    }
    QByteArray bytes() const { return bytes_; }
    operator QByteArray() const { return bytes_; }

private:
    QByteArray bytes_;
};

} // namespace xiema::test
