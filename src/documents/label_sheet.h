#pragma once
// Labels (标签): one per radio done, a page each of the label's size as label printers take them:
// the account (the number others call), the terminal ID, and a QR code of the account.
#include "documents/handover_report.h"
#include "documents/pdf_output.h"

#include <QSizeF>
#include <QStringList>
#include <optional>

class QPagedPaintDevice;

namespace xiema::documents {

// The common sizes, width × height in millimetres: 40x30, 50x30, 60x40.
const QStringList &CommonLabelSizes();
// "40x30", "50×30", "62.5x40": a size in millimetres, between 20 and 200 each way; nothing for
// any other text.
std::optional<QSizeF> ParseLabelSize(const QString &text);

Painted PaintLabels(QPagedPaintDevice &device, QSizeF sizeMm, const QList<HandoverRadio> &radios);
// The same into a PDF file, replaced whole or left as it was; no radio, no file.
Painted WriteLabelsPdf(const QString &path, QSizeF sizeMm, const QList<HandoverRadio> &radios);

} // namespace xiema::documents
