#pragma once
// A QR code as libqrencode makes it, and drawn as one rectangle per dark module.
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace xiema::documents {

struct QrCode {
    int width = 0;          // modules per side; 0 when the text could not be encoded
    QList<bool> dark;       // width × width, row by row
    bool isDark(int x, int y) const { return dark[y * width + x]; }
};

// The text as UTF-8 bytes, error correction level M.
QrCode EncodeQr(const QString &text);

// Draws the code in the square `area`, with the quiet zone of four modules that readers need
// inside it.
void PaintQr(QPainter &painter, const QRectF &area, const QrCode &code);

} // namespace xiema::documents
