#pragma once
// A PDF written whole or not at all: the pages go to a file beside the target, which replaces it
// only once every page is in.
#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace xiema::documents {

// `paint` paints the pages on a PDF writer; false from it (with its error) leaves no file.
bool WritePdf(const QString &path, const QString &title,
              const std::function<bool(QPagedPaintDevice &device, QString *error)> &paint, QString *error);

} // namespace xiema::documents
