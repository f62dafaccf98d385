#pragma once
// The delivery list (交付清单): an A4 document of the order's radios done, one table row each,
// with who delivers, which order, when; totals and page numbers. It never holds a password.
#include "documents/handover_report.h"
#include "documents/pdf_output.h"

#include <QDate>
#include <QString>

class QPagedPaintDevice;

namespace xiema::documents {

struct DeliveryHeading {
    QString company; // the dealer's company
    QString order;   // the sheet's name or the shared job
    QDate date;
};

// Sets the device to A4 and paints every page; fails when the device cannot be painted on (a
// file that cannot be written).
Painted PaintDeliveryList(QPagedPaintDevice &device, const DeliveryHeading &heading,
                          const QList<HandoverRadio> &radios);
// The same into a PDF file, replaced whole or left as it was.
Painted WriteDeliveryListPdf(const QString &path, const DeliveryHeading &heading, const QList<HandoverRadio> &radios);

// The radios in the sheet's order when every row is known, else in the report's.
QList<HandoverRadio> InSheetOrder(QList<HandoverRadio> radios);

} // namespace xiema::documents
