/*
 * Pulls XML tokens from an unpacked workbook part and stops when a bound is passed. Bytes flow
 * from part_ through Guard, which counts them before the parser sees them, into xml_; next() then
 * counts nesting and valueless elements on the tokens. text() and skip() are built on next() and
 * its depth count, so both must be called right after a start element. failureEn() names one
 * reason, looking at fail()'s, the guard's, the archive's and the parser's in that order.
 */
#include "workbook_xml.h"

#include "zip_archive.h"

namespace xiema {

// Between the unpacked part and the XML reader: counts the bytes, and the bytes since the last
// angle bracket, and stops the reading when either passes its bound. The reader would otherwise
// gather a quarter of a gigabyte of blanks into one string before it could be asked.
class WorkbookXml::Guard : public QIODevice {
    Q_OBJECT
public:
    Guard(QIODevice *source, const XmlBounds &bounds) : source_(source), bounds_(bounds) { open(QIODevice::ReadOnly); }

    QString whyEn;
    QString whyZh;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Once a reason is set, each later read fails too, so the parser cannot read on past a
        // bound.
        if (!whyEn.isEmpty())
            return -1;
        const qint64 got = source_->read(data, std::min<qint64>(maxSize, 1 << 16));
        if (got <= 0)
            return got;
        total_ += got;
        // A part of exactly bounds_.bytes passes. The bound defaults to 0, so a caller that leaves
        // it unset has the first byte refused.
        if (total_ > bounds_.bytes) {
            whyEn = QStringLiteral("unpacks to more than %1 MB").arg(bounds_.bytes >> 20);
            whyZh = QStringLiteral("解压后超过 %1 MB").arg(bounds_.bytes >> 20);
            return -1;
        }
        // The count lives in a member so that a run reaching across two reads is counted whole. It
        // counts bytes, not characters: a Chinese character in UTF-8 usually adds three.
        for (qint64 k = 0; k < got; ++k) {
            if (data[k] == '<' || data[k] == '>') {
                stretch_ = 0;
            } else if (++stretch_ > bounds_.stretch) {
                whyEn = QStringLiteral("holds more than %1 MB of text or blanks in one place").arg(bounds_.stretch >> 20);
                whyZh = QStringLiteral("一处有超过 %1 MB 的文字或空白").arg(bounds_.stretch >> 20);
                return -1;
            }
        }
        return got;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *source_;
    XmlBounds bounds_;
    qint64 total_ = 0;
    qint64 stretch_ = 0;
};

// The guard takes its pointer from part_, not from the moved argument, which works because part_
// is declared first. xml_ is declared after both and so is destroyed before the device it reads.
WorkbookXml::WorkbookXml(std::unique_ptr<QIODevice> part, const QString &name, const XmlBounds &bounds)
    : part_(std::move(part)), guard_(std::make_unique<Guard>(part_.get(), bounds)), name_(name), bounds_(bounds)
{
    xml_.setDevice(guard_.get());
    xml_.setNamespaceProcessing(false);
    // Only the entities every XML document has: a workbook declares none of its own.
    xml_.setEntityExpansionLimit(0);
}

// Defined here because destroying guard_ needs the complete Guard, which the header only declares.
WorkbookXml::~WorkbookXml() = default;

bool WorkbookXml::next()
{
    if (failed() || xml_.atEnd())
        return false;
    switch (xml_.readNext()) {
    case QXmlStreamReader::StartElement:
        // With the default bound of 64, the 65th element open at once is refused.
        if (++depth_ > bounds_.depth) {
            fail(QStringLiteral("elements nested more than %1 deep").arg(bounds_.depth),
                 QStringLiteral("元素嵌套超过 %1 层").arg(bounds_.depth));
            return false;
        }
        // Only progress() brings this count back to 0, so a caller that finds values without
        // calling it is stopped on a long but well-formed sheet.
        if (++quiet_ > bounds_.quiet) {
            fail(QStringLiteral("more than %1 elements in a row that hold no value").arg(bounds_.quiet),
                 QStringLiteral("连续超过 %1 个没有值的元素").arg(bounds_.quiet));
            return false;
        }
        return true;
    case QXmlStreamReader::EndElement:
        --depth_;
        return true;
    case QXmlStreamReader::DTD:
        fail(QStringLiteral("the workbook holds a document type declaration"), QStringLiteral("表格中有文档类型声明 (DTD)"));
        return false;
    case QXmlStreamReader::EntityReference:
        fail(QStringLiteral("an entity &%1; that the workbook does not define").arg(xml_.name()),
             QStringLiteral("表格中有未定义的实体 &%1;").arg(xml_.name()));
        return false;
    case QXmlStreamReader::Invalid:
        return false;
    default:
        // Text, comments and the like count as tokens; the end of the document answers false.
        return !xml_.atEnd();
    }
}

QStringView WorkbookXml::attribute(QStringView name) const
{
    // The reader keeps the element's attributes until its next token: a view of one stays valid
    // that long, though the list it came from was a copy.
    const QXmlStreamAttributes attributes = xml_.attributes();
    for (const QXmlStreamAttribute &a : attributes) {
        if (LocalName(a.name()) == name)
            return a.value();
    }
    return {};
}

QString WorkbookXml::text()
{
    QString text;
    // depth_ already counts the element just started: at depth 3, end is 2, and the loop stops
    // when the element's own end tag brings depth_ to 2. A child takes it to 4 and back to 3, its
    // text gathered on the way.
    const int end = depth_ - 1;
    while (depth_ > end && next()) {
        if (xml_.isCharacters()) {
            text += xml_.text();
            if (text.size() > bounds_.text) {
                fail(QStringLiteral("a cell's text longer than %1 characters").arg(bounds_.text),
                     QStringLiteral("单元格的文字超过 %1 个字符").arg(bounds_.text));
                return {};
            }
        }
    }
    return text;
}

void WorkbookXml::skip()
{
    const int end = depth_ - 1;
    while (depth_ > end && next()) {
    }
}

void WorkbookXml::fail(const QString &en, const QString &zh)
{
    // The first reason stays, and its two languages are set together so that they describe the
    // same stop.
    if (failureEn_.isEmpty()) {
        failureEn_ = en;
        failureZh_ = zh;
    }
}

QString WorkbookXml::failureEn() const
{
    if (!failureEn_.isEmpty())
        return failureEn_;
    // Asked before the parser, which only sees its data end early when the guard stops it.
    if (!guard_->whyEn.isEmpty())
        return QStringLiteral("%1 %2").arg(name_, guard_->whyEn);
    if (const QString broken = ZipEntryError(*part_); !broken.isEmpty())
        return broken;
    return xml_.hasError() ? QStringLiteral("%1: %2").arg(name_, xml_.errorString()) : QString();
}

QString WorkbookXml::failureZh() const
{
    if (!failureEn_.isEmpty())
        return failureZh_;
    if (!guard_->whyZh.isEmpty())
        return QStringLiteral("%1 %2").arg(name_, guard_->whyZh);
    // The archive's and the parser's errors have no Chinese wording here, so they are given as
    // failureEn() has them.
    return failureEn();
}

} // namespace xiema

#include "workbook_xml.moc"
