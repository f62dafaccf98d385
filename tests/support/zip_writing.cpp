/*
 * Builds a zip archive in memory in one pass over the entries. Each entry's header and data go to
 * the output while its directory record gathers in a second buffer, which is appended at the end
 * with the closing record that locates it. Stated values replace only header fields, never the
 * packed bytes.
 */
#include "support/zip_writing.h"

#include <zlib.h>

namespace xiema::zip_writing {

namespace {

// Low byte first, as zip requires: 0x0800 becomes 00 08. Bits above the low 16 are dropped.
void Put16(QByteArray &out, quint32 value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

// Low half first, so 0x04034b50 comes out as 50 4b 03 04.
void Put32(QByteArray &out, quint32 value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

QByteArray RawDeflate(const QByteArray &data)
{
    z_stream stream{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, which
    // zip entries must not carry.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is the worst-case size, so a single Z_FINISH call has room for everything.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray Archive(const QList<Entry> &entries)
{
    QByteArray out;
    QByteArray directory;
    for (const Entry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        const QByteArray packed = e.deflate ? RawDeflate(e.data) : e.data;
        // Taken over the unpacked data, even when the entry is deflated.
        const quint32 crc = e.statedCrc.value_or(
            quint32(crc32(0, reinterpret_cast<const Bytef *>(e.data.constData()), uInt(e.data.size()))));
        const quint32 size = e.statedSize.value_or(quint32(e.data.size()));
        // Read before the header is written, so it points at the entry's signature.
        const quint32 offset = quint32(out.size());
        // The run of fields both records share, so a stated value reads the same in each.
        const auto common = [&](QByteArray &to) {
            Put16(to, 20);                // version needed
            Put16(to, 0x0800);            // names in UTF-8
            Put16(to, e.statedMethod.value_or(e.deflate ? 8 : 0));
            Put16(to, 0);                 // time
            Put16(to, 0x21);              // date: 1980-01-01
            Put32(to, crc);
            Put32(to, quint32(packed.size()));
            Put32(to, size);
            Put16(to, quint32(name.size()));
            Put16(to, 0); // extra field
        };
        Put32(out, 0x04034b50);
        common(out);
        out += name;
        out += packed;
        Put32(directory, 0x02014b50);
        Put16(directory, 20); // made by
        common(directory);
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, 0); // external attributes
        Put32(directory, offset);
        directory += name;
    }
    // For one stored entry named "a" with 3 bytes this is 30 + 1 + 3 = 34.
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    // Entries on this disk, then in total: equal, as there is one disk.
    Put16(out, quint32(entries.size()));
    Put16(out, quint32(entries.size()));
    Put32(out, quint32(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

} // namespace xiema::zip_writing
