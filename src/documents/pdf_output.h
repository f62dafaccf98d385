#pragma once
// A PDF written whole or not at all: the pages go to a file beside the target, which replaces it
// only once every page is in.
#include "message/result.h"

#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace xiema::documents {

// What painting a document gave: done, or why not (in English, as the system reports it).
using Painted = Result<void, QString>;

// `paint` paints the pages on a PDF writer; a failure from it leaves no file.
Painted WritePdf(const QString &path, const QString &title,
                 const std::function<Painted(QPagedPaintDevice &device)> &paint);

} // namespace xiema::documents
