#pragma once
// The parts of a zip archive held in memory (a workbook is one): found through the archive's
// central directory, unpacked a piece at a time as they are read, stored or deflated. Nothing is
// unpacked beyond the size an entry states, and an entry that unpacks to other bytes than it
// states (its size or its CRC) is an error, not a shorter or longer text.
#include "message/result.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <memory>

namespace xiema {

struct ZipEntry {
    QString name;
    quint16 flags = 0;
    quint16 method = 0;      // 0 stored, 8 deflated; others are not read
    quint32 crc = 0;
    qint64 packedSize = 0;
    qint64 size = 0;         // what the entry states it unpacks to
    qint64 headerOffset = 0; // of its local header
};

class ZipArchive {
public:
    // The archive by its central directory, or why the bytes are no zip archive this reader can
    // read; `bytes` must outlive the archive and the entries it opens.
    static Result<ZipArchive, QString> Read(const QByteArray &bytes);

    // The entry of that name, or null.
    const ZipEntry *find(const QString &name) const;
    // A device that unpacks the entry as it is read, or why not (encrypted, an unknown method,
    // outside the archive). Reading fails (-1) where the data turns out broken.
    Result<std::unique_ptr<QIODevice>, QString> open(const ZipEntry &entry) const;

private:
    explicit ZipArchive(const QByteArray &bytes);

    const QByteArray &bytes_;
    QList<ZipEntry> entries_;
    QString error_; // why the central directory could not be read
};

// Why reading an entry that `ZipArchive::open` gave failed, when its packed data turned out broken;
// empty while it reads well.
QString ZipEntryError(const QIODevice &device);

} // namespace xiema
