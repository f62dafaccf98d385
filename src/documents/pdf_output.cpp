/*
 * Paints a PDF into a temporary file that takes the place of the one at the path only on commit,
 * so a failed painting leaves the earlier file untouched.
 */
#include "documents/pdf_output.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace xiema::documents {

Painted WritePdf(const QString &path, const QString &title,
                 const std::function<Painted(QPagedPaintDevice &device)> &paint)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
    {
        // Kept in its own block so that it is gone before commit(); otherwise the end of the
        // document would be missing.
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("xiema"));
        writer.setResolution(600);
        if (Painted painted = paint(writer); !painted) {
            file.cancelWriting();
            return painted;
        }
    } // the writer ends the document when it goes
    if (!file.commit())
        return Failure{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
    return {};
}

} // namespace xiema::documents
