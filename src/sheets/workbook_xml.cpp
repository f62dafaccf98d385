/*
 * Reads the XML of a workbook part as a stream of tokens, keeping a sliding window of the unpacked
 * bytes. next() looks at the first held byte, hands over to the reader for a tag, markup or text,
 * and describes the token by offsets into that window. text(), skip() and the plain-text shortcuts
 * work on the same position and the same stack of open names. The shortcuts take a simple element
 * whole when its bytes are already held, and otherwise leave everything as it was for next(). The
 * first error of a kind is kept, reading stops, and failure() makes the message from it.
 */
#include "sheets/workbook_xml.h"

#include "sheets/zip_archive.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>

namespace xiema {

namespace {

constexpr qsizetype Piece = 1 << 16; // what one read of the unpacked part asks for

bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// The bytes that cannot be part of a name, as a table: a sheet's tags are most of its bytes.
constexpr std::array<bool, 256> NameEnds = [] {
    std::array<bool, 256> ends{};
    for (const char ch : {' ', '\t', '\n', '\r', '/', '>', '=', '<', '"', '\'', '&'})
        ends[uchar(ch)] = true;
    return ends;
}();

bool EndsName(char ch)
{
    return NameEnds[uchar(ch)];
}

QByteArrayView LocalOf(QByteArrayView name)
{
    for (qsizetype k = name.size(); k > 0; --k) {
        if (name[k - 1] == ':')
            return name.sliced(k);
    }
    return name;
}

bool Holds(QByteArrayView bytes, char ch)
{
    return !bytes.isEmpty() && std::memchr(bytes.data(), ch, size_t(bytes.size())) != nullptr;
}

// Text that stands for itself: printable ASCII without an entity.
bool PlainAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char ch) { return uchar(ch) >= 0x20 && uchar(ch) < 0x80 && ch != '&'; });
}

// A character a character reference may stand for, as XML 1.0 allows them.
bool AllowedCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

WorkbookXml::WorkbookXml(std::unique_ptr<QIODevice> part, const QString &name, const XmlBounds &bounds)
    : part_(std::move(part)), name_(name), bounds_(bounds)
{
}

WorkbookXml::~WorkbookXml() = default;

bool WorkbookXml::SameName(QByteArrayView bytes, QStringView name)
{
    if (bytes.size() != name.size())
        return false;
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        if (char16_t(uchar(bytes[k])) != name[k].unicode())
            return false;
    }
    return true;
}

void WorkbookXml::limit(const Message &why)
{
    if (limit_.isEmpty())
        limit_ = why;
}

// The first reason stays. Callers may add "Premature end of document." after find() or fill() gave
// up for another cause, so failure() looks at limits and the archive before this text.
void WorkbookXml::syntaxError(const QString &why)
{
    if (syntax_.isEmpty())
        syntax_ = why;
}

// Makes at least `size` bytes available from pos_ on. Resizing can move the buffer, so pointers
// and views into it taken before a call are stale after it, while offsets such as pos_ and the
// spans stay right.
bool WorkbookXml::readMore(qsizetype size)
{
    while (end_ - pos_ < size) {
        if (exhausted_ || failed())
            return false;
        if (buffer_.size() - end_ < Piece)
            buffer_.resize(end_ + Piece);
        const qint64 got = part_->read(buffer_.data() + end_, Piece);
        if (got <= 0) {
            exhausted_ = true;
            // A part whose packed data turns out broken stops here; its reason is the archive's.
            if (got < 0 && !ZipEntryError(*part_).isEmpty())
                syntaxError(QStringLiteral("Premature end of document."));
            return false;
        }
        total_ += got;
        end_ += got;
        if (total_ > bounds_.bytes) {
            limit(Message{QStringLiteral("解压后超过 %1 MB").arg(bounds_.bytes >> 20),
                          QStringLiteral("unpacks to more than %1 MB").arg(bounds_.bytes >> 20)});
            return false;
        }
    }
    return true;
}

// Both `from` and the result count from pos_, and nothing is consumed. A result of -1 means that
// the part ended or reading failed; the caller tells which by failed().
qsizetype WorkbookXml::find(QByteArrayView pattern, qsizetype from)
{
    for (;;) {
        const QByteArrayView held(buffer_.constData() + pos_, end_ - pos_);
        qsizetype at = -1;
        if (from < held.size() && pattern.size() == 1) {
            const void *found = std::memchr(held.data() + from, pattern[0], size_t(held.size() - from));
            at = found ? static_cast<const char *>(found) - held.data() : -1;
        } else if (from < held.size()) {
            at = held.indexOf(pattern, from);
        }
        if (at >= 0)
            return at;
        // The last pattern.size() - 1 bytes are searched again, since a match may straddle the old
        // end: with a pattern of 3 and 100 bytes held the search resumes at 98. The max keeps it
        // from going back before `from`.
        from = std::max<qsizetype>(from, held.size() - pattern.size() + 1);
        if (held.size() > bounds_.stretch) {
            limit(Message{
                QStringLiteral("一处有超过 %1 MB 的文字或空白").arg(bounds_.stretch >> 20),
                QStringLiteral("holds more than %1 MB of text or blanks in one place").arg(bounds_.stretch >> 20)});
            return -1;
        }
        if (!fill(held.size() + 1))
            return -1;
    }
}

// Moves to the next token; false at the end of the part and on failure. The readers also return
// false for what yields no token, such as a comment, and the loop tells that from an error by
// failed().
bool WorkbookXml::next()
{
    if (failed())
        return false;
    // A self-closing tag was given as a StartElement; its EndElement is made here without reading
    // a byte, and localName_ still names the tag.
    if (pendingEnd_) {
        pendingEnd_ = false;
        token_ = EndElement;
        --depth_;
        openNames_.resize(size_t(openStarts_.back()));
        openStarts_.pop_back();
        rootClosed_ = openStarts_.empty();
        return true;
    }
    for (;;) {
        // What earlier tokens took is let go, so that the buffer stays a piece or two long.
        if (pos_ >= Piece) {
            // This shifts the bytes under the offsets of the last token, so its name, attributes
            // and text, and any view into the buffer, have to be used before next() is called.
            std::memmove(buffer_.data(), buffer_.constData() + pos_, size_t(end_ - pos_));
            end_ -= pos_;
            pos_ = 0;
        }
        if (!fill(1)) {
            if (!failed() && (!rootSeen_ || !openStarts_.empty()))
                syntaxError(QStringLiteral("Premature end of document."));
            token_ = NoToken;
            return false;
        }
        if (!begun_) {
            begun_ = true;
            // A UTF-8 mark is skipped once; `continue` passes by the line that clears
            // declarationAllowed_, so an XML declaration may still follow.
            if (fill(3) && QByteArrayView(buffer_.constData() + pos_, 3) == "\xEF\xBB\xBF") {
                pos_ += 3;
                continue;
            }
            const uchar first = uchar(buffer_[pos_]);
            if (first == 0xFE || first == 0xFF || first == 0) {
                syntaxError(QStringLiteral("the part is not UTF-8"));
                return false;
            }
        }
        bool done = false;
        if (buffer_[pos_] == '<') {
            if (!fill(2)) {
                syntaxError(QStringLiteral("Premature end of document."));
                return false;
            }
            const char second = buffer_[pos_ + 1];
            done = second == '/' ? readEndTag() : second == '!' || second == '?' ? readMarkup() : readStartTag();
        } else {
            done = readText();
        }
        // Whatever was read, even a blank or a comment, ends the chance of an XML declaration.
        declarationAllowed_ = false;
        if (failed())
            return false;
        if (done)
            return true;
    }
}

bool WorkbookXml::readStartTag()
{
    // Read from the bytes held; a tag that runs past them is read again once more are held.
    for (;;) {
        // 1 is a tag taken, 0 a tag that runs past the held bytes, -1 a failure. Since pos_ moves
        // only in enterElement(), an attempt that gave 0 can start over from the '<'.
        const int read = parseStartTag();
        if (read > 0)
            return true;
        if (read < 0)
            return false;
        const qsizetype held = end_ - pos_;
        if (held > bounds_.stretch) {
            limit(Message{
                QStringLiteral("一处有超过 %1 MB 的文字或空白").arg(bounds_.stretch >> 20),
                QStringLiteral("holds more than %1 MB of text or blanks in one place").arg(bounds_.stretch >> 20)});
            return false;
        }
        if (!fill(held + 1)) {
            syntaxError(QStringLiteral("Premature end of document."));
            return false;
        }
    }
}

// Reads one attribute from `at` and moves `at` past its closing quote, with the same 1, 0 and -1
// as the tag. Nothing in here reads more input, so the pointer `b` stays valid throughout.
int WorkbookXml::parseAttribute(qsizetype &at)
{
    const char *b = buffer_.constData();
    const qsizetype stop = end_;
    const qsizetype nameStart = at;
    qsizetype attributeLocal = at;
    while (at < stop && !EndsName(b[at])) {
        if (b[at] == ':')
            attributeLocal = at + 1;
        ++at;
    }
    if (at == stop)
        return 0;
    if (at == nameStart) {
        syntaxError(QStringLiteral("Expected an attribute name."));
        return -1;
    }
    const Span attributeName{nameStart, at - nameStart};
    const Span local{attributeLocal, at - attributeLocal};
    while (at < stop && IsSpace(b[at]))
        ++at;
    if (at == stop)
        return 0;
    if (b[at] != '=') {
        syntaxError(QStringLiteral("Expected '=' after an attribute name."));
        return -1;
    }
    ++at;
    while (at < stop && IsSpace(b[at]))
        ++at;
    if (at == stop)
        return 0;
    if (b[at] != '"' && b[at] != '\'') {
        syntaxError(QStringLiteral("Expected a quoted attribute value."));
        return -1;
    }
    const char quote = b[at++];
    const void *close = std::memchr(b + at, quote, size_t(stop - at));
    if (!close)
        return 0;
    const Span value{at, static_cast<const char *>(close) - b - at};
    at = value.at + value.size + 1;
    // One pass over the value for what it may not hold and what needs resolving.
    bool entity = false;
    for (qsizetype k = value.at; k < value.at + value.size; ++k) {
        if (b[k] == '<') {
            syntaxError(QStringLiteral("Unexpected character '<' in an attribute value."));
            return -1;
        }
        entity = entity || b[k] == '&';
    }
    // Compared by full name: a:x and b:x may stand together, and a lookup by x then finds the
    // first.
    for (const Attribute &other : attributes_) {
        if (bytes(other.name) == bytes(attributeName)) {
            syntaxError(QStringLiteral("Attribute '%1' redefined.").arg(QString::fromUtf8(bytes(attributeName))));
            return -1;
        }
    }
    // Decoded just to refuse a bad entity even in a value nobody asks for; the result is dropped
    // and attribute() decodes again on request.
    if (entity) {
        scratch_.resize(0);
        if (!appendDecoded(bytes(value), scratch_, true))
            return -1;
    }
    attributes_.push_back({attributeName, local, value});
    return 1;
}

int WorkbookXml::parseStartTag()
{
    const char *b = buffer_.constData();
    const qsizetype stop = end_;
    qsizetype at = pos_ + 1;
    qsizetype localStart = at;
    while (at < stop && !EndsName(b[at])) {
        if (b[at] == ':')
            localStart = at + 1;
        ++at;
    }
    if (at == stop)
        return 0;
    const Span name{pos_ + 1, at - pos_ - 1};
    if (name.size == 0) {
        syntaxError(QStringLiteral("Expected a name in a tag."));
        return -1;
    }
    // A repeated attempt must not find the attributes of the one before, or they would count as
    // redefined.
    attributes_.clear();
    bool empty = false;
    bool separated = true; // a blank since the name or the last value
    qsizetype tagEnd = 0;
    for (;;) {
        while (at < stop && IsSpace(b[at])) {
            ++at;
            separated = true;
        }
        if (at == stop)
            return 0;
        if (b[at] == '>') {
            tagEnd = at;
            break;
        }
        if (b[at] == '/') {
            if (at + 1 == stop)
                return 0;
            if (b[at + 1] != '>') {
                syntaxError(QStringLiteral("Expected '>' after '/' in a tag."));
                return -1;
            }
            empty = true;
            tagEnd = at + 1;
            break;
        }
        // A value clears `separated` and a blank sets it, so a="1"b="2" is refused.
        if (!separated) {
            syntaxError(QStringLiteral("Expected a blank between attributes."));
            return -1;
        }
        if (const int read = parseAttribute(at); read != 1)
            return read;
        separated = false;
    }
    return enterElement(name, localStart, tagEnd, empty);
}

// Puts a completely parsed tag into effect: position, token, counters and the stack of open names
// change here and not while parsing, which lets a cut-off tag be parsed again.
int WorkbookXml::enterElement(Span name, qsizetype localStart, qsizetype tagEnd, bool empty)
{
    const char *b = buffer_.constData();
    if (rootClosed_) {
        syntaxError(QStringLiteral("Extra content at end of document."));
        return -1;
    }
    // values_ and decodedAt_ grow to the largest attribute count met, so later elements reuse
    // their strings; ++element_ below makes what they hold stale at once.
    if (attributes_.size() > values_.size())
        values_.resize(attributes_.size());
    if (attributes_.size() > decodedAt_.size())
        decodedAt_.resize(attributes_.size(), 0);
    ++element_;
    pos_ = tagEnd + 1;
    token_ = StartElement;
    localName_ = {localStart, name.at + name.size - localStart};
    rootSeen_ = true;
    if (++depth_ > bounds_.depth) {
        fail(Message{QStringLiteral("元素嵌套超过 %1 层").arg(bounds_.depth),
                     QStringLiteral("elements nested more than %1 deep").arg(bounds_.depth)});
        return -1;
    }
    if (++quiet_ > bounds_.quiet) {
        fail(Message{QStringLiteral("连续超过 %1 个没有值的元素").arg(bounds_.quiet),
                     QStringLiteral("more than %1 elements in a row that hold no value").arg(bounds_.quiet)});
        return -1;
    }
    // The open names lie end to end in one string with their starts beside it: with a c open
    // inside a row it holds "rowc" with starts 0 and 3, and closing c cuts it back to 3
    // characters.
    openStarts_.push_back(qsizetype(openNames_.size()));
    openNames_.append(b + name.at, size_t(name.size));
    pendingEnd_ = empty;
    return 1;
}

bool WorkbookXml::readEndTag()
{
    // Most end tags close the element open in the fewest bytes: </name> right after the "</".
    if (holdsOpenEndTag(pos_)) {
        closeOpenElement(pos_);
        return true;
    }
    // The slower way serves a tag not wholly held yet, one with blanks before the '>', and a wrong
    // one. The 2 skips the '<' and '/'.
    const qsizetype close = find(">", 2);
    if (close < 0) {
        syntaxError(QStringLiteral("Premature end of document."));
        return false;
    }
    qsizetype nameEnd = pos_ + close;
    while (nameEnd > pos_ + 2 && IsSpace(buffer_[nameEnd - 1]))
        --nameEnd;
    const Span name{pos_ + 2, nameEnd - pos_ - 2};
    if (openStarts_.empty()
        || bytes(name) != QByteArrayView(openNames_.data() + openStarts_.back(), qsizetype(openNames_.size()) - openStarts_.back())) {
        syntaxError(QStringLiteral("Opening and ending tag mismatch."));
        return false;
    }
    openNames_.resize(size_t(openStarts_.back()));
    openStarts_.pop_back();
    rootClosed_ = openStarts_.empty();
    --depth_;
    pos_ += close + 1;
    token_ = EndElement;
    const QByteArrayView local = LocalOf(bytes(name));
    localName_ = {name.at + name.size - local.size(), local.size()};
    return true;
}

bool WorkbookXml::readMarkup()
{
    // Nine bytes are needed to recognise a CDATA section, but a part may end with a shorter
    // comment, an empty one having seven, so four will do.
    if (!fill(9) && !fill(4)) {
        syntaxError(QStringLiteral("Premature end of document."));
        return false;
    }
    const QByteArrayView held(buffer_.constData() + pos_, end_ - pos_);
    if (held.startsWith("<?")) {
        const qsizetype close = find("?>", 2);
        if (close < 0) {
            syntaxError(QStringLiteral("Premature end of document."));
            return false;
        }
        // Taken from buffer_ again, since find() may have moved it and left `held` pointing at the
        // old bytes.
        const QByteArrayView instruction(buffer_.constData() + pos_ + 2, close - 2);
        // The blank after xml tells the declaration from other instructions such as
        // xml-stylesheet, which are skipped.
        if (instruction.startsWith("xml") && (instruction.size() == 3 || IsSpace(instruction[3]))) {
            if (!declarationAllowed_) {
                syntaxError(QStringLiteral("XML declaration not at start of document."));
                return false;
            }
            // The parts are UTF-8 as every spreadsheet writes them; another encoding is not guessed at.
            const qsizetype encoding = instruction.indexOf("encoding");
            if (encoding >= 0) {
                // Without an '=' indexOf gives -1 and `at` becomes 0, which passes both loops by
                // and is refused below. From encoding="UTF-8" the loops cut out UTF-8, compared in
                // lower case.
                qsizetype at = instruction.indexOf('=', encoding) + 1;
                while (at > 0 && at < instruction.size() && (IsSpace(instruction[at]) || instruction[at] == '"' || instruction[at] == '\''))
                    ++at;
                qsizetype stop = at;
                while (at > 0 && stop < instruction.size() && instruction[stop] != '"' && instruction[stop] != '\'')
                    ++stop;
                const QByteArray name = instruction.sliced(at, stop - at).toByteArray().toLower();
                if (at <= 0 || (name != "utf-8" && name != "utf8")) {
                    syntaxError(QStringLiteral("Encoding %1 is unsupported").arg(QString::fromUtf8(instruction.sliced(at, stop - at))));
                    return false;
                }
            }
        }
        pos_ += close + 2;
        return false;
    }
    if (held.startsWith("<!--")) {
        // Starting at 4 keeps the two dashes of the opening from serving as part of the end.
        const qsizetype close = find("-->", 4);
        if (close < 0) {
            syntaxError(QStringLiteral("Premature end of document."));
            return false;
        }
        pos_ += close + 3;
        return false;
    }
    if (held.startsWith("<![CDATA[")) {
        const qsizetype close = find("]]>", 9);
        if (close < 0) {
            syntaxError(QStringLiteral("Premature end of document."));
            return false;
        }
        if (openStarts_.empty()) {
            syntaxError(QStringLiteral("Start tag expected."));
            return false;
        }
        // With the text ab the end is found at 11, so the span is the 2 bytes from 9 on.
        characters_ = {pos_ + 9, close - 9};
        cdata_ = true;
        pos_ += close + 3;
        token_ = Characters;
        return true;
    }
    if (held.startsWith("<!DOCTYPE") || held.startsWith("<!ENTITY")) {
        // Without a DTD no entity can be declared, which leaves the five names and the numeric
        // references that appendEntity() knows.
        fail(Message{QStringLiteral("表格中有文档类型声明 (DTD)"),
                     QStringLiteral("the workbook holds a document type declaration")});
        return false;
    }
    syntaxError(QStringLiteral("Unexpected '<!' in the part."));
    return false;
}

bool WorkbookXml::readText()
{
    qsizetype close = find("<", 0);
    if (close < 0) {
        if (failed())
            return false;
        close = end_ - pos_; // the part's end
    }
    const Span text{pos_, close};
    pos_ += close;
    if (openStarts_.empty()) {
        // Outside the root only blanks may stand.
        const QByteArrayView outside = bytes(text);
        if (!std::all_of(outside.begin(), outside.end(), IsSpace)) {
            syntaxError(rootSeen_ ? QStringLiteral("Extra content at end of document.") : QStringLiteral("Start tag expected."));
            return false;
        }
        return false;
    }
    // Reset before the check below: after a CDATA section appendDecoded() would otherwise take the
    // entities of this text literally and leave them unchecked.
    cdata_ = false;
    // An entity the part does not define refuses it, whether or not its text is used.
    if (Holds(bytes(text), '&')) {
        scratch_.resize(0);
        if (!appendDecoded(bytes(text), scratch_, false))
            return false;
    }
    characters_ = text;
    cdata_ = false;
    token_ = Characters;
    return true;
}

// Appends bytes that hold no entity to resolve. One pass refuses control characters and finds out
// whether the piece needs UTF-8 decoding or its line ends rewritten, so plain ASCII is appended
// without either.
bool WorkbookXml::appendLiteral(QByteArrayView piece, QString &out, bool attribute)
{
    if (piece.isEmpty())
        return true;
    bool ascii = true;
    bool lineBreaks = false; // what XML turns into other characters
    for (const char ch : piece) {
        const uchar u = uchar(ch);
        if (u >= 0x20 && u < 0x80)
            continue;
        if (u >= 0x80) {
            ascii = false;
        } else if (u == '\r' || (attribute && (u == '\n' || u == '\t'))) {
            lineBreaks = true;
        } else if (u != '\t' && u != '\n') {
            syntaxError(QStringLiteral("Invalid XML character."));
            return false;
        }
    }
    // Marks where this piece begins: only the piece is normalised, so a line break that an earlier
    // character reference put into `out` is kept.
    const qsizetype start = out.size();
    if (ascii) {
        if (out.isNull())
            out = QString::fromLatin1(piece);
        else
            out.append(QLatin1StringView(piece));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(piece);
        if (utf8.hasError()) {
            syntaxError(QStringLiteral("Encountered incorrectly encoded content."));
            return false;
        }
        if (out.isNull())
            out = decoded;
        else
            out.append(decoded);
    }
    if (!lineBreaks)
        return true;
    QString tail = out.sliced(start);
    // The pair goes first, so \r\n becomes one line feed and not two; in an attribute that then
    // becomes one blank.
    tail.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (attribute)
        tail.replace(u'\n', u' ').replace(u'\t', u' ');
    out.truncate(start);
    out.append(tail);
    return true;
}

// `entity` comes without its '&' and ';': "#65" and "#x41" both append A, "lt" appends '<'.
bool WorkbookXml::appendEntity(QByteArrayView entity, QString &out)
{
    if (entity.startsWith('#')) {
        const bool hex = entity.size() > 1 && entity[1] == 'x';
        const QByteArrayView digits = entity.sliced(hex ? 2 : 1);
        bool ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [hex](char ch) {
            return (ch >= '0' && ch <= '9') || (hex && ((ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F')));
        });
        // Eight digits fit 32 bits in either base, so the cast below loses nothing; a longer run
        // leaves the code 0, which AllowedCharacter() refuses.
        const qulonglong code = ok && digits.size() <= 8 ? digits.toULongLong(&ok, hex ? 16 : 10) : 0;
        if (!ok || !AllowedCharacter(char32_t(code))) {
            syntaxError(QStringLiteral("Invalid character reference."));
            return false;
        }
        const char32_t c = char32_t(code);
        out.append(QString::fromUcs4(&c, 1));
    } else if (entity == "lt") {
        out.append(u'<');
    } else if (entity == "gt") {
        out.append(u'>');
    } else if (entity == "amp") {
        out.append(u'&');
    } else if (entity == "quot") {
        out.append(u'"');
    } else if (entity == "apos") {
        out.append(u'\'');
    } else {
        syntaxError(QStringLiteral("Entity '%1' not declared.").arg(QString::fromUtf8(entity)));
        return false;
    }
    return true;
}

// Appends `raw` with its entities resolved, going from one '&' to the next: first the literal
// bytes before it, then the entity up to the ';'. On failure `out` may hold a part of the text, so
// the callers discard it.
bool WorkbookXml::appendDecoded(QByteArrayView raw, QString &out, bool attribute)
{
    if (cdata_ && !attribute)
        return appendLiteral(raw, out, attribute);
    qsizetype at = 0;
    while (at < raw.size()) {
        const qsizetype amp = raw.indexOf('&', at);
        if (!appendLiteral(raw.sliced(at, (amp < 0 ? raw.size() : amp) - at), out, attribute))
            return false;
        if (amp < 0)
            break;
        const qsizetype semi = raw.indexOf(';', amp);
        if (semi < 0 || semi - amp > 32) {
            syntaxError(QStringLiteral("Unexpected '&' without an entity."));
            return false;
        }
        if (!appendEntity(raw.sliced(amp + 1, semi - amp - 1), out))
            return false;
        at = semi + 1;
    }
    return true;
}

// Finds an attribute by local name and decodes it at the first request for the element. The view
// points into values_[k], which a later element may overwrite, so a value needed longer must be
// copied. A missing attribute, a malformed value and an empty one all give an empty view.
QStringView WorkbookXml::attribute(QStringView name) const
{
    if (token_ != StartElement)
        return {};
    for (size_t k = 0; k < attributes_.size(); ++k) {
        if (!SameName(bytes(attributes_[k].local), name))
            continue;
        if (decodedAt_[k] != element_) {
            // Each value has a string of its own, reused from element to element; most values are
            // plain ASCII, widened as they are.
            QString &value = values_[k];
            const QByteArrayView raw = bytes(attributes_[k].value);
            value.resize(raw.size());
            QChar *out = value.data();
            bool plain = true;
            for (qsizetype i = 0; i < raw.size() && plain; ++i) {
                const uchar u = uchar(raw[i]);
                plain = u >= 0x20 && u < 0x80 && u != '&';
                out[i] = QChar(u);
            }
            if (!plain) {
                value.resize(0);
                // A bad value makes even this const method record the error, so reading stops
                // while the caller sees an empty value.
                auto *self = const_cast<WorkbookXml *>(this);
                if (!self->appendDecoded(raw, value, true))
                    value.resize(0);
            }
            decodedAt_[k] = element_;
        }
        return values_[k];
    }
    return {};
}

// Takes the text and the end tag of the current element in one step and leaves the token at
// EndElement. It looks only at bytes already held; on false nothing has moved, and the caller can
// go on with next() or text(). `raw` points into the buffer and is good until next() is called.
bool WorkbookXml::plainText(QByteArrayView *raw)
{
    if (token_ != StartElement || pendingEnd_ || failed())
        return false;
    const char *b = buffer_.constData();
    const void *found = std::memchr(b + pos_, '<', size_t(end_ - pos_));
    if (!found)
        return false;
    const qsizetype close = static_cast<const char *>(found) - b;
    if (!holdsOpenEndTag(close))
        return false;
    const QByteArrayView text(b + pos_, close - pos_);
    if (text.size() > bounds_.text || !PlainAscii(text))
        return false;
    *raw = text;
    closeOpenElement(close);
    declarationAllowed_ = false;
    return true;
}

// Takes an element whose whole content is one plain child: a c holding just a v with 12 gives 12,
// and both are closed. The child has to follow the start tag directly, spelled exactly as `child`
// and without attributes. The depth and quiet bounds are tested up front so that a breach is left
// to enterElement() to report.
bool WorkbookXml::plainChildText(QStringView child, QByteArrayView *raw)
{
    if (token_ != StartElement || pendingEnd_ || failed() || depth_ + 1 > bounds_.depth || quiet_ + 1 > bounds_.quiet)
        return false;
    const char *b = buffer_.constData();
    // <child>text</child></element>
    const qsizetype open = pos_;
    const qsizetype size = child.size();
    // A child named v with no text takes 2 * 1 + 5 = 7 bytes, the least that can match; the test
    // also keeps the indexes after it inside the held bytes.
    if (end_ - open < 2 * size + 5 || b[open] != '<' || !holdsName(open + 1, child) || b[open + 1 + size] != '>')
        return false;
    const qsizetype from = open + size + 2;
    const void *found = std::memchr(b + from, '<', size_t(end_ - from));
    if (!found)
        return false;
    const qsizetype close = static_cast<const char *>(found) - b;
    if (end_ - close < size + 3 || b[close + 1] != '/' || !holdsName(close + 2, child) || b[close + 2 + size] != '>'
        || !holdsOpenEndTag(close + size + 3))
        return false;
    const QByteArrayView text(b + from, close - from);
    if (text.size() > bounds_.text || !PlainAscii(text))
        return false;
    *raw = text;
    // Counted as if the child had come through next(); depth_ needs no change for it, as it would
    // rise and fall again.
    ++element_;
    ++quiet_;
    closeOpenElement(close + size + 3);
    declarationAllowed_ = false;
    return true;
}

// False can also mean that the tag is not fully held yet. The length is tested before any byte is
// looked at; the 3 stands for '<', '/' and '>'.
bool WorkbookXml::holdsOpenEndTag(qsizetype at) const
{
    if (openStarts_.empty())
        return false;
    const qsizetype nameAt = openStarts_.back();
    const qsizetype nameSize = qsizetype(openNames_.size()) - nameAt;
    const char *b = buffer_.constData() + at;
    return end_ - at >= nameSize + 3 && b[0] == '<' && b[1] == '/' && b[nameSize + 2] == '>'
           && std::memcmp(b + 2, openNames_.data() + nameAt, size_t(nameSize)) == 0;
}

// Expects holdsOpenEndTag(tag) to have been true. For the open name x:c the local name c starts at
// tag + 4 and reading goes on at tag + 6.
void WorkbookXml::closeOpenElement(qsizetype tag)
{
    const qsizetype nameAt = openStarts_.back();
    const qsizetype nameSize = qsizetype(openNames_.size()) - nameAt;
    const QByteArrayView local = LocalOf(QByteArrayView(buffer_.constData() + tag + 2, nameSize));
    localName_ = {tag + 2 + nameSize - local.size(), local.size()};
    openNames_.resize(size_t(nameAt));
    openStarts_.pop_back();
    rootClosed_ = openStarts_.empty();
    --depth_;
    pos_ = tag + nameSize + 3;
    token_ = EndElement;
}

// Like attribute(), but a value without entities or control characters can be returned as the
// bytes in the buffer with no copy, good until next() is called. Other values go through
// attribute() and are kept in asciiValues_[k], where characters beyond Latin-1 do not survive.
QByteArrayView WorkbookXml::asciiAttribute(QStringView name) const
{
    if (token_ != StartElement)
        return {};
    for (size_t k = 0; k < attributes_.size(); ++k) {
        if (!SameName(bytes(attributes_[k].local), name))
            continue;
        const QByteArrayView raw = bytes(attributes_[k].value);
        if (!Holds(raw, '&') && std::all_of(raw.begin(), raw.end(), [](char ch) { return ch >= 0x20; }))
            return raw;
        if (asciiValues_.size() <= k)
            asciiValues_.resize(k + 1);
        asciiValues_[k] = attribute(name).toString().toLatin1();
        return asciiValues_[k];
    }
    return {};
}

QString WorkbookXml::text()
{
    if (QByteArrayView raw; plainText(&raw))
        return raw.isEmpty() ? QString() : QString::fromLatin1(raw);
    QString text;
    // The loop ends when the element's own end tag brings depth_ down to this. Text of children is
    // gathered too, so two children holding a and b give ab, and a comment inside the text merely
    // splits it into two tokens.
    const int end = depth_ - 1;
    while (depth_ > end && next()) {
        if (token_ != Characters)
            continue;
        if (!appendDecoded(bytes(characters_), text, false))
            return {};
        if (text.size() > bounds_.text) {
            fail(Message{QStringLiteral("单元格的文字超过 %1 个字符").arg(bounds_.text),
                         QStringLiteral("a cell's text longer than %1 characters").arg(bounds_.text)});
            return {};
        }
    }
    return text;
}

// Called at a StartElement, it leaves the token at the matching EndElement. The content still goes
// through next(), so errors and bounds in it count.
void WorkbookXml::skip()
{
    const int end = depth_ - 1;
    while (depth_ > end && next()) {
    }
}

void WorkbookXml::fail(const Message &why)
{
    if (failure_.isEmpty())
        failure_ = why;
}

// Ranks the reasons: one set by fail(), then a limit, then the archive's, then syntax. Broken
// packed data or a passed limit can also leave a "Premature end" in syntax_, so the real causes
// have to come before it. Empty texts mean that no reason was recorded.
Message WorkbookXml::failure() const
{
    if (!failure_.isEmpty())
        return failure_;
    if (!limit_.isEmpty())
        return {QStringLiteral("%1 %2").arg(name_, limit_.zh), QStringLiteral("%1 %2").arg(name_, limit_.en)};
    if (const QString broken = ZipEntryError(*part_); !broken.isEmpty())
        return {broken, broken};
    const QString syntax = syntax_.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(name_, syntax_);
    return {syntax, syntax};
}

} // namespace xiema
