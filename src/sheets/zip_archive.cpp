#include "sheets/zip_archive.h"

#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>
#include <zlib.h>

namespace xiema {

namespace {

constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr quint32 CentralHeaderSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr qint64 EndSize = 22;
constexpr qint64 CentralHeaderSize = 46;
constexpr qint64 LocalHeaderSize = 30;
constexpr quint16 Encrypted = 0x0001;
constexpr quint16 Stored = 0;
constexpr quint16 Deflated = 8;

// Little-endian fields at an offset the caller has checked to lie inside the bytes.
quint16 U16(const QByteArray &b, qint64 at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 U32(const QByteArray &b, qint64 at)
{
    return quint32(U16(b, at)) | quint32(U16(b, at + 2)) << 16;
}

// A large deflated part is unpacked on a thread of its own, a few pieces ahead of its reader:
// unpacking is a good part of reading a large sheet, and the reader need not wait for it.
constexpr qint64 AheadFrom = 1 << 20; // parts that unpack to less are unpacked as they are read
constexpr int AheadPieces = 4;
constexpr qint64 AheadPiece = 1 << 18;

class EntryDevice : public QIODevice {
    Q_OBJECT
public:
    EntryDevice(const char *packed, qint64 packedSize, const ZipEntry &entry)
        : packed_(packed), packedSize_(packedSize), entry_(entry)
    {
        if (entry_.method == Deflated)
            inflating_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
        if (inflating_ && entry_.size >= AheadFrom)
            StartAhead();
    }

    ~EntryDevice() override
    {
        if (thread_) {
            stopping_.store(true, std::memory_order_relaxed);
            free_.release(AheadPieces);
            thread_->wait();
        }
        if (inflating_)
            inflateEnd(&stream_);
    }

    bool broken() const { return broken_; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return QIODevice::bytesAvailable() + (broken_ ? 0 : entry_.size - delivered_);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (broken_)
            return -1;
        if (!thread_) {
            const qint64 made = Unpack(data, maxSize);
            if (made < 0)
                return Broken();
            delivered_ += made;
            return made;
        }
        // The pieces come in order; an empty one is the end, a broken one the end too.
        if (!current_) {
            if (ended_)
                return 0;
            filled_.acquire();
            current_ = &pieces_[size_t(taken_ % AheadPieces)];
            offset_ = 0;
        }
        if (current_->made <= 0) {
            ended_ = true;
            const bool brokenPiece = current_->made < 0;
            current_ = nullptr;
            return brokenPiece ? Broken() : 0;
        }
        const qint64 n = std::min(maxSize, current_->made - offset_);
        std::copy_n(current_->bytes.get() + offset_, n, data);
        offset_ += n;
        delivered_ += n;
        if (offset_ == current_->made) {
            current_ = nullptr;
            ++taken_;
            free_.release();
        }
        return n;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Piece {
        std::unique_ptr<char[]> bytes;
        qint64 made = 0; // bytes unpacked into it; 0 at the end, -1 where the data is broken
    };

    void StartAhead()
    {
        pieces_.resize(AheadPieces);
        for (Piece &piece : pieces_)
            piece.bytes = std::make_unique_for_overwrite<char[]>(size_t(AheadPiece));
        thread_.reset(QThread::create([this] {
            for (qint64 made = 1, k = 0; made > 0; ++k) {
                free_.acquire();
                if (stopping_.load(std::memory_order_relaxed))
                    return;
                Piece &piece = pieces_[size_t(k % AheadPieces)];
                made = Unpack(piece.bytes.get(), AheadPiece);
                piece.made = made;
                filled_.release();
            }
        }));
        thread_->start();
    }

    // The next bytes of the part, checked against its size and CRC once all are unpacked; -1
    // where the data is broken. Touches the unpacking's state alone, so that it may run on the
    // thread ahead.
    qint64 Unpack(char *data, qint64 maxSize)
    {
        const qint64 wanted = std::min(maxSize, entry_.size - produced_);
        qint64 made = 0;
        if (entry_.method == Stored) {
            made = wanted;
            std::copy_n(packed_ + produced_, made, data);
        } else if (!Inflate(data, wanted, &made)) {
            return -1;
        }
        crc_ = crc32_z(crc_, reinterpret_cast<const Bytef *>(data), size_t(made));
        produced_ += made;
        if (produced_ == entry_.size && !checked_) {
            if (crc_ != entry_.crc || !Ended())
                return -1;
            checked_ = true;
        }
        return made;
    }

    // More of the packed data for zlib once it has used what it was given; false when all is given.
    bool Feed()
    {
        if (stream_.avail_in > 0 || consumed_ == packedSize_)
            return false;
        const qint64 piece = std::min<qint64>(packedSize_ - consumed_, 1 << 20);
        stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed_ + consumed_));
        stream_.avail_in = uInt(piece);
        consumed_ += piece;
        return true;
    }

    // Exactly `wanted` bytes; false when the data is broken or stops before them.
    bool Inflate(char *data, qint64 wanted, qint64 *made)
    {
        if (!inflating_)
            return false;
        stream_.next_out = reinterpret_cast<Bytef *>(data);
        stream_.avail_out = uInt(std::min<qint64>(wanted, 1 << 30));
        while (stream_.avail_out > 0) {
            Feed();
            const uInt outBefore = stream_.avail_out;
            const uInt inBefore = stream_.avail_in;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                streamEnded_ = true;
                // The end before the stated size.
                if (stream_.avail_out > 0)
                    return false;
                break;
            }
            // Broken data, or no way on with all the data given.
            if (result != Z_OK || (outBefore == stream_.avail_out && inBefore == stream_.avail_in))
                return false;
        }
        *made = qint64(stream_.next_out - reinterpret_cast<Bytef *>(data));
        return true;
    }

    // Whether the data ends where the stated size does: a deflate stream's end mark may follow
    // the last byte out.
    bool Ended()
    {
        if (entry_.method == Stored || streamEnded_)
            return true;
        char extra = 0;
        for (;;) {
            const bool fed = Feed();
            stream_.next_out = reinterpret_cast<Bytef *>(&extra);
            stream_.avail_out = 1;
            const uInt inBefore = stream_.avail_in;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                streamEnded_ = true;
                return stream_.avail_out == 1;
            }
            if (result != Z_OK || stream_.avail_out == 0 || (!fed && inBefore == stream_.avail_in))
                return false;
        }
    }

    qint64 Broken()
    {
        broken_ = true;
        setErrorString(QStringLiteral("%1: broken data (its size or CRC is not what the archive states)").arg(entry_.name));
        return -1;
    }

    const char *packed_;
    qint64 packedSize_;
    ZipEntry entry_;
    z_stream stream_{};
    bool inflating_ = false;
    bool streamEnded_ = false;
    bool checked_ = false;
    bool broken_ = false;
    qint64 consumed_ = 0;
    qint64 produced_ = 0;
    uLong crc_ = crc32_z(0, nullptr, 0);

    qint64 delivered_ = 0; // bytes the reader has had
    std::unique_ptr<QThread> thread_;
    std::vector<Piece> pieces_;
    QSemaphore free_{AheadPieces}; // pieces the thread ahead may fill
    QSemaphore filled_;            // pieces the reader may take
    std::atomic<bool> stopping_{false};
    qint64 taken_ = 0;
    Piece *current_ = nullptr;
    qint64 offset_ = 0;
    bool ended_ = false;
};

} // namespace

ZipArchive::ZipArchive(const QByteArray &bytes) : bytes_(bytes)
{
    // The end record is the last thing in the archive but for a comment of at most 64 KB.
    const qint64 size = bytes.size();
    qint64 end = -1;
    for (qint64 at = size - EndSize; at >= 0 && at >= size - EndSize - 0xFFFF; --at) {
        if (U32(bytes, at) == EndSignature && at + EndSize + U16(bytes, at + 20) == size) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        error_ = QStringLiteral("not a zip archive");
        return;
    }
    const quint16 count = U16(bytes, end + 10);
    const qint64 directorySize = U32(bytes, end + 12);
    const qint64 directory = U32(bytes, end + 16);
    if (U16(bytes, end + 4) != 0 || U16(bytes, end + 6) != 0 || U16(bytes, end + 8) != count) {
        error_ = QStringLiteral("a zip archive in several parts");
        return;
    }
    if (count == 0xFFFF || directory == 0xFFFFFFFF || directorySize == 0xFFFFFFFF) {
        error_ = QStringLiteral("a ZIP64 archive");
        return;
    }
    if (directory + directorySize > end) {
        error_ = QStringLiteral("the zip directory lies outside the archive");
        return;
    }
    qint64 at = directory;
    for (int k = 0; k < count; ++k) {
        if (at + CentralHeaderSize > directory + directorySize || U32(bytes, at) != CentralHeaderSignature) {
            error_ = QStringLiteral("the zip directory is broken");
            entries_.clear();
            return;
        }
        const qint64 nameSize = U16(bytes, at + 28);
        const qint64 next = at + CentralHeaderSize + nameSize + U16(bytes, at + 30) + U16(bytes, at + 32);
        if (next > directory + directorySize) {
            error_ = QStringLiteral("the zip directory is broken");
            entries_.clear();
            return;
        }
        ZipEntry entry;
        entry.flags = U16(bytes, at + 8);
        entry.method = U16(bytes, at + 10);
        entry.crc = U32(bytes, at + 16);
        entry.packedSize = U32(bytes, at + 20);
        entry.size = U32(bytes, at + 24);
        entry.headerOffset = U32(bytes, at + 42);
        entry.name = QString::fromUtf8(bytes.constData() + at + CentralHeaderSize, nameSize);
        entries_.append(entry);
        at = next;
    }
}

Result<ZipArchive, QString> ZipArchive::Read(const QByteArray &bytes)
{
    ZipArchive archive(bytes);
    if (!archive.error_.isEmpty())
        return Failure{archive.error_};
    return archive;
}

const ZipEntry *ZipArchive::find(const QString &name) const
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&name](const ZipEntry &e) { return e.name == name; });
    return it == entries_.end() ? nullptr : &*it;
}

Result<std::unique_ptr<QIODevice>, QString> ZipArchive::open(const ZipEntry &entry) const
{
    if (entry.flags & Encrypted)
        return Failure{QStringLiteral("%1 is encrypted").arg(entry.name)};
    if (entry.method != Stored && entry.method != Deflated)
        return Failure{QStringLiteral("%1 is packed in an unknown way (%2)").arg(entry.name).arg(entry.method)};
    const qint64 header = entry.headerOffset;
    if (header + LocalHeaderSize > bytes_.size() || U32(bytes_, header) != LocalHeaderSignature)
        return Failure{QStringLiteral("%1 lies outside the archive").arg(entry.name)};
    // The local header's sizes may be left zero (written before the data); the directory's count.
    const qint64 data = header + LocalHeaderSize + U16(bytes_, header + 26) + U16(bytes_, header + 28);
    if (data + entry.packedSize > bytes_.size() || (entry.method == Stored && entry.packedSize != entry.size))
        return Failure{QStringLiteral("%1 lies outside the archive").arg(entry.name)};
    auto device = std::make_unique<EntryDevice>(bytes_.constData() + data, entry.packedSize, entry);
    device->open(QIODevice::ReadOnly);
    return std::unique_ptr<QIODevice>(std::move(device));
}

QString ZipEntryError(const QIODevice &device)
{
    const auto *entry = dynamic_cast<const EntryDevice *>(&device);
    return entry && entry->broken() ? entry->errorString() : QString();
}

} // namespace xiema

#include "zip_archive.moc"
