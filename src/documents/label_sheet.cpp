/*
 * Paints one page per radio, with the QR code and two lines of text fitted to the label.
 * PaintLabel() picks one of two layouts from the label's proportions and works out all places from
 * its size. The range of sizes is checked in ParseLabelSize() alone, so PaintLabels() takes the
 * size it is given.
 */
#include "documents/label_sheet.h"

#include "documents/document_font.h"
#include "documents/page_units.h"
#include "documents/pdf_output.h"
#include "documents/qr_code.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

namespace xiema::documents {

namespace {

constexpr qreal Margin = 2;
constexpr qreal SmallestSide = 20, LargestSide = 200;

// The largest size up to `pointSize` at which `text` fits `width` (device units).
QFont Fitted(const QString &text, qreal pointSize, bool bold, qreal width, const QPaintDevice &device)
{
    // Measured with the device's own metrics, because `width` is in its units. The size goes down
    // by quarter points and stops at about 4, even if the text is still wider.
    QFont font = DocumentFont(pointSize, bold);
    while (QFontMetricsF(font, &device).horizontalAdvance(text) > width && font.pointSizeF() > 4)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    return font;
}

void PaintLabel(QPainter &painter, const QPaintDevice &device, QSizeF size, const HandoverRadio &radio)
{
    const PageUnits mm(device);
    const QString id = QStringLiteral("ID: %1").arg(radio.terminalId);
    // Wide labels put the text beside the code, others below it.
    const bool beside = size.width() >= 1.45 * size.height();
    QRectF code, text;
    if (beside) {
        // A 60x40 label has a ratio of 1.5 and comes here: the code is 36 mm square, and the text
        // starts at 39 mm and is 19 mm wide.
        const qreal side = size.height() - 2 * Margin;
        code = mm.rect(Margin, Margin, side, side);
        text = mm.rect(Margin + side + 1, Margin, size.width() - side - 2 * Margin - 1, side);
    } else {
        // A 40x30 label has a ratio of 1.33 and comes here: the text gets 10.5 mm, the code is
        // 15.5 mm square and starts at 12.25 mm to be centred. On a narrow label the width limits
        // the code, and the text takes the height left over.
        const qreal textHeight = std::min(12.0, size.height() * 0.35);
        const qreal side = std::min(size.width() - 2 * Margin, size.height() - 2 * Margin - textHeight);
        code = mm.rect((size.width() - side) / 2, Margin, side, side);
        text = mm.rect(Margin, Margin + side, size.width() - 2 * Margin, size.height() - 2 * Margin - side);
    }
    PaintQr(painter, code, EncodeQr(radio.account));
    painter.setPen(Qt::black);
    // The account gets the upper 55% of the text's height, the ID the rest.
    const QRectF accountBox(text.left(), text.top(), text.width(), text.height() * 0.55);
    const QRectF idBox(text.left(), accountBox.bottom(), text.width(), text.height() * 0.45);
    const Qt::Alignment align = (beside ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
    painter.setFont(Fitted(radio.account, 14, true, text.width(), device));
    painter.drawText(accountBox, align, radio.account);
    painter.setFont(Fitted(id, 9, false, text.width(), device));
    painter.drawText(idBox, align, id);
}

} // namespace

const QStringList &CommonLabelSizes()
{
    static const QStringList sizes{QStringLiteral("40x30"), QStringLiteral("50x30"), QStringLiteral("60x40")};
    return sizes;
}

std::optional<QSizeF> ParseLabelSize(const QString &text)
{
    // The unit is optional after each number, and the anchors refuse any other text around the
    // size.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,3}(?:\\.\\d+)?)\\s*(?:mm)?\\s*[x×*X]\\s*(\\d{1,3}(?:\\.\\d+)?)\\s*(?:mm)?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSizeF size(match.captured(1).toDouble(), match.captured(2).toDouble());
    // Both limits are allowed themselves: 20x200 passes, 19.9x30 does not.
    for (const qreal side : {size.width(), size.height()})
        if (side < SmallestSide || side > LargestSide)
            return std::nullopt;
    return size;
}

Painted PaintLabels(QPagedPaintDevice &device, QSizeF sizeMm, const QList<HandoverRadio> &radios)
{
    // Refused before painting begins; WritePdf() then drops the file it had started.
    if (radios.isEmpty())
        return Failure{QStringLiteral("no radio done: no label to make")};
    // The label's width across, as the label printer feeds it.
    const QPageSize page(sizeMm, QPageSize::Millimeter, QStringLiteral("%1x%2 mm").arg(sizeMm.width()).arg(sizeMm.height()),
                         QPageSize::ExactMatch);
    // Portrait keeps the sides as given, where landscape would swap them: a 40x30 label stays 40
    // mm wide.
    device.setPageLayout(QPageLayout(page, QPageLayout::Portrait,
                                     QMarginsF()));
    QPainter painter;
    if (!painter.begin(&device))
        return Failure{QStringLiteral("cannot start the document")};
    for (qsizetype i = 0; i < radios.size(); ++i) {
        // Asked for between labels only, so there is no blank page at either end.
        if (i > 0)
            device.newPage();
        PaintLabel(painter, device, sizeMm, radios[i]);
    }
    painter.end();
    return {};
}

Painted WriteLabelsPdf(const QString &path, QSizeF sizeMm, const QList<HandoverRadio> &radios)
{
    return WritePdf(path, QStringLiteral("标签"),
                    [&](QPagedPaintDevice &device) { return PaintLabels(device, sizeMm, radios); });
}

} // namespace xiema::documents
