#include "documents/pdf_output.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace xiema::documents {

bool WritePdf(const QString &path, const QString &title,
              const std::function<bool(QPagedPaintDevice &device, QString *error)> &paint, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("xiema"));
        writer.setResolution(600);
        if (!paint(writer, error)) {
            file.cancelWriting();
            return false;
        }
    } // the writer ends the document when it goes
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace xiema::documents
