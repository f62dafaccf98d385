#pragma once
// Millimetres on a paged device: the documents are laid out in millimetres, painted in the
// device's own units, so that a font's point size keeps its meaning.
#include <QPaintDevice>
#include <QPointF>
#include <QRectF>

namespace xiema::documents {

class PageUnits {
public:
    explicit PageUnits(const QPaintDevice &device) : perMm_(device.logicalDpiX() / 25.4) {}
    qreal operator()(qreal mm) const { return mm * perMm_; }
    QRectF rect(qreal left, qreal top, qreal width, qreal height) const
    {
        return {left * perMm_, top * perMm_, width * perMm_, height * perMm_};
    }

private:
    qreal perMm_;
};

} // namespace xiema::documents
