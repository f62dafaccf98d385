#pragma once
// A workbook part read as XML within bounds that no sheet a spreadsheet saved comes near, so that a
// crafted part of a few hundred kilobytes is refused in a moment instead of costing gigabytes: no
// document type declaration (and so no entity of its own), a bounded nesting depth and length of
// text between two tags, and no more bytes than the part may unpack to.
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>
#include <memory>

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
    // `part`: its unpacked bytes; `name` for the messages.
    WorkbookXml(std::unique_ptr<QIODevice> part, const QString &name, const XmlBounds &bounds);
    ~WorkbookXml();

    // The next token; false at the end of the part or once it failed.
    bool next();
    QXmlStreamReader::TokenType token() const { return xml_.tokenType(); }
    // Names without their prefix ("x:row" is a row): the parts are read without resolving
    // namespaces, which costs more than the rest of the reading.
    bool isStart(QStringView name) const { return xml_.isStartElement() && LocalName(xml_.name()) == name; }
    bool isEnd(QStringView name) const { return xml_.isEndElement() && LocalName(xml_.name()) == name; }
    static QStringView LocalName(QStringView name)
    {
        const qsizetype colon = name.lastIndexOf(u':');
        return colon < 0 ? name : name.sliced(colon + 1);
    }
    QStringView attribute(QStringView name) const;
    // The text inside the element just started, its child elements' too; at its end element then.
    QString text();
    // On to the end of the element just started.
    void skip();
    // The reader found something it uses (a cell's value, a shared string): the run of elements
    // that hold nothing starts again.
    void progress() { quiet_ = 0; }

    bool failed() const { return !failureEn_.isEmpty() || xml_.hasError(); }
    // Why the part could not be read, in English and Chinese; empty while it reads well.
    QString failureEn() const;
    QString failureZh() const;
    // Reading stops with this reason, as a limit or a sheet's own rule found it.
    void fail(const QString &en, const QString &zh);

private:
    class Guard;
    std::unique_ptr<QIODevice> part_;
    std::unique_ptr<Guard> guard_;
    QXmlStreamReader xml_;
    QString name_;
    XmlBounds bounds_;
    int depth_ = 0;
    qint64 quiet_ = 0;
    QString failureEn_;
    QString failureZh_;
};

} // namespace xiema
