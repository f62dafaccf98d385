/*
 * Encodes text with libqrencode into a plain grid of modules and paints that grid as vector
 * rectangles. EncodeQr copies the library's symbol and frees it at once, so PaintQr works from the
 * copy alone. A failed encoding passes between the two as width 0, for which nothing is drawn.
 */
#include "documents/qr_code.h"

#include <QPainter>
#include <qrencode.h>

namespace xiema::documents {

namespace {
constexpr int QuietZone = 4;
}

QrCode EncodeQr(const QString &text)
{
    QrCode code;
    const QByteArray bytes = text.toUtf8();
    // Version 0 leaves the symbol's size to the library, which takes the smallest that holds the
    // bytes.
    QRcode *made = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                     0, QR_ECLEVEL_M);
    if (!made)
        return code;
    code.width = made->width;
    code.dark.resize(qsizetype(made->width) * made->width);
    // Bit 0 of each module's byte: dark.
    for (qsizetype i = 0; i < code.dark.size(); ++i)
        code.dark[i] = (made->data[i] & 1) != 0;
    QRcode_free(made);
    return code;
}

void PaintQr(QPainter &painter, const QRectF &area, const QrCode &code)
{
    if (code.width == 0)
        return;
    // The quiet zone counts on both sides: a 21-module code in a 290-wide square has 21 + 8 = 29
    // modules of 10 each, and its first module starts 40 in.
    const qreal module = std::min(area.width(), area.height()) / (code.width + 2 * QuietZone);
    const QPointF origin = area.topLeft() + QPointF(QuietZone * module, QuietZone * module);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // A run of dark modules in a row is one rectangle: no hairline gaps between neighbours.
    for (int y = 0; y < code.width; ++y) {
        int x = 0;
        while (x < code.width) {
            if (!code.isDark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < code.width && code.isDark(x, y))
                ++x;
            painter.drawRect(QRectF(origin.x() + start * module, origin.y() + y * module, (x - start) * module, module));
        }
    }
    painter.restore();
}

} // namespace xiema::documents
