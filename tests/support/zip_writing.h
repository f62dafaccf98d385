#pragma once
// Zip archives made for tests and benchmarks: entries stored or deflated with zlib, and, for the
// reader's refusals, entries that state another size or CRC than their data has.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace xiema::zip_writing {

struct Entry {
    Entry() = default;
    Entry(const QString &entryName, const QByteArray &entryData) : name(entryName), data(entryData) {}

    QString name;
    QByteArray data;
    bool deflate = true;
    std::optional<quint32> statedSize; // a lie about the unpacked size
    std::optional<quint32> statedCrc;   // a lie about the CRC
    std::optional<quint16> statedMethod; // a way of packing the reader does not know
};

// The archive of the entries, in order, as a spreadsheet program writes one.
QByteArray Archive(const QList<Entry> &entries);

} // namespace xiema::zip_writing
