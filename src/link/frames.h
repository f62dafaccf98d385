#pragma once
// Bytes of every frame sent to the radio and decoders of its replies. Pure functions.
#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>

namespace xiema {

// Length byte, then the bytes; nothing when the text is longer than a length byte can say.
QByteArray CountedText(const QByteArray &text);
// 16-byte field: counted text filled with FFh; empty for a text of more than 15 bytes.
QByteArray MakeBlock(const QByteArray &text);
QByteArray LoginFrame(const QByteArray &dealerPassword);
// The count goes out as given: some writes announce another count than the data's length.
QByteArray WriteFrame(std::uint8_t address, std::uint8_t count, const QByteArray &data);
QByteArray ReadFrame(std::uint8_t address, std::uint8_t count);

// The text of a length-prefixed field of a read reply (uppercase hex), when its length is 1..longest
// and fits the field; otherwise no text. Never reads outside the field or the reply.
std::optional<QByteArray> DecodeField(const QString &replyText, int offset, int size, int longest);
// The byte at `offset` of a read reply, or nothing when the reply is too short or not hex there.
std::optional<std::uint8_t> DecodeByte(const QString &replyText, int offset);

// Items of a delimited text: blanks also separate items, double quotes group, "" is a quote inside.
QList<QByteArray> SplitDelimited(const QByteArray &text, char delimiter);

// Chunk bytes as the reply text the operations judge: two uppercase hex digits per byte.
QString ReplyHex(const QByteArray &chunk);

} // namespace xiema
