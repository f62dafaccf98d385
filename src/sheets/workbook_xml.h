#pragma once
// A workbook part read as XML within bounds that no sheet a spreadsheet saved comes near, so that a
// crafted part of a few hundred kilobytes is refused in a moment instead of costing gigabytes: no
// document type declaration (and so no entity of its own), a bounded nesting depth and length of
// text between two tags, and no more bytes than the part may unpack to.
//
// The reader is the project's own: a workbook's parts are UTF-8 XML of a few element kinds, and a
// sheet of 100,000 rows is read in a fraction of what a general XML reader takes. It still holds a
// part to XML's rules (tags that match, one root, quoted attributes, known entities only), so a
// broken part is refused rather than read some way.
#include "message/message.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace xiema {

struct XmlBounds {
    qint64 bytes = 0;                // what the part may unpack to
    int depth = 64;                  // elements inside one another
    qint64 stretch = 4ll << 20;      // bytes between two tags: a cell's text, a run of blanks
    qsizetype text = 32767;          // characters of one element's text (a spreadsheet's own limit)
    qint64 quiet = 1'000'000;        // elements in a row before the reader finds something it uses
};

class WorkbookXml {
public:
    enum TokenType { NoToken, StartElement, EndElement, Characters };

    // `part`: its unpacked bytes; `name` for the messages.
    WorkbookXml(std::unique_ptr<QIODevice> part, const QString &name, const XmlBounds &bounds);
    ~WorkbookXml();

    // The next token; false at the end of the part or once it failed. An empty element (<c/>) is
    // a start and an end.
    bool next();
    TokenType token() const { return token_; }
    // Names without their prefix ("x:row" is a row): the parts are read without resolving
    // namespaces.
    bool isStart(QStringView name) const { return token_ == StartElement && SameName(localName(), name); }
    bool isEnd(QStringView name) const { return token_ == EndElement && SameName(localName(), name); }
    // The attribute of the element just started, by its name without prefix; empty when it has
    // none. The view stays valid until the next token.
    QStringView attribute(QStringView name) const;
    // The same as one byte a character, for values of plain ASCII (a reference, a type, an index):
    // the part's own bytes when no entity stands in them. A character beyond Latin-1 is a '?'.
    QByteArrayView asciiAttribute(QStringView name) const;
    // The text inside the element just started, its child elements' too; at its end element then.
    QString text();
    // The text of the element just started when it is printable ASCII alone, with no markup, entity
    // or line end to resolve (a cell's <v>17</v>): its bytes, valid until the next token, and the
    // reader at its end element. False, with nothing read, for any other element.
    bool plainText(QByteArrayView *raw);
    // The same for an element just started whose one child is <child> of plain text, with nothing
    // around it (a cell's <c …><v>17</v></c>): the child's text, and the reader at the element's end.
    bool plainChildText(QStringView child, QByteArrayView *raw);
    // On to the end of the element just started.
    void skip();
    // The reader found something it uses (a cell's value, a shared string): the run of elements
    // that hold nothing starts again.
    void progress() { quiet_ = 0; }

    bool failed() const { return !failure_.isEmpty() || !limit_.isEmpty() || !syntax_.isEmpty(); }
    // Why the part could not be read; empty while it reads well.
    Message failure() const;
    // Reading stops with this reason, as a limit or a sheet's own rule found it.
    void fail(const Message &why);

private:
    struct Span {
        qsizetype at = 0;
        qsizetype size = 0;
    };
    struct Attribute {
        Span name;  // with its prefix
        Span local; // without
        Span value;
    };

    static bool SameName(QByteArrayView bytes, QStringView name);
    QByteArrayView bytes(Span span) const { return QByteArrayView(buffer_.constData() + span.at, span.size); }
    QByteArrayView localName() const { return bytes(localName_); }

    // Makes the bytes from `pos_` up to `pos_ + size` present; false at the part's end or failure.
    bool fill(qsizetype size) { return end_ - pos_ >= size || readMore(size); }
    bool readMore(qsizetype size);
    // Where `pattern` next occurs from pos_ + from, reading on as needed; -1 when never (failed).
    qsizetype find(QByteArrayView pattern, qsizetype from);
    bool readStartTag();
    // The start tag at pos_ from the bytes held: 1 read, 0 it runs past them, -1 it is wrong.
    int parseStartTag();
    // One attribute of the start tag at `at`, which it moves past the value; read, runs past or wrong
    // as parseStartTag.
    int parseAttribute(qsizetype &at);
    // The start tag parsed, its name and its end at `tagEnd`, made the token just read; -1 when the
    // element may not be there.
    int enterElement(Span name, qsizetype localStart, qsizetype tagEnd, bool empty);
    bool readEndTag();
    // Whether the bytes held at `at` are `name` (without a prefix).
    bool holdsName(qsizetype at, QStringView name) const
    {
        return end_ - at >= name.size() && SameName(QByteArrayView(buffer_.constData() + at, name.size()), name);
    }
    // Whether the bytes held at `at` are the end tag of the innermost open element.
    bool holdsOpenEndTag(qsizetype at) const;
    // The end tag at `tag` that closes the innermost open element, checked by the caller, read.
    void closeOpenElement(qsizetype tag);
    bool readMarkup(); // a comment, CDATA section, processing instruction or declaration
    bool readText();
    // `raw` with its entities and line ends resolved, appended to `out`; false for an entity XML
    // does not know.
    bool appendDecoded(QByteArrayView raw, QString &out, bool attribute);
    // Literal text: UTF-8 with XML's line ends (and, in a value, blanks for line ends and tabs).
    bool appendLiteral(QByteArrayView piece, QString &out, bool attribute);
    // The character an entity (without its & and ;) stands for; false for one XML does not know.
    bool appendEntity(QByteArrayView entity, QString &out);
    void syntaxError(const QString &why);
    void limit(const Message &why);

    std::unique_ptr<QIODevice> part_;
    QString name_;
    XmlBounds bounds_;
    QByteArray buffer_;
    qsizetype pos_ = 0;  // the first byte not yet read as a token
    qsizetype end_ = 0;  // the bytes held
    qint64 total_ = 0;   // bytes the part has unpacked to so far
    bool exhausted_ = false;
    bool begun_ = false;
    bool rootSeen_ = false;
    bool rootClosed_ = false;

    TokenType token_ = NoToken;
    Span localName_;
    bool pendingEnd_ = false; // after <c/>: the end element comes next
    std::string openNames_;             // the names of the elements open, outermost first, one after another
    std::vector<qsizetype> openStarts_; // where each begins in openNames_
    bool declarationAllowed_ = true;    // nothing read yet but a BOM
    std::vector<Attribute> attributes_; // of the element just started, kept for the next one
    mutable std::vector<QString> values_;
    mutable std::vector<QByteArray> asciiValues_; // values with entities, as one byte a character
    mutable std::vector<quint64> decodedAt_; // the element whose value each holds
    quint64 element_ = 0;                     // start tags read so far
    Span characters_; // a Characters token's bytes, resolved only when its text is asked for
    bool cdata_ = false;
    QString scratch_; // entities of text not asked for, resolved only to check them

    int depth_ = 0;
    qint64 quiet_ = 0;
    Message failure_;
    Message limit_;
    QString syntax_; // in English: an XML error is the same said in either language
};

} // namespace xiema
