/*
 * Reads at most 4096 bytes and decodes what stands before the first line end.
 */
#include "documents/caption_line.h"

#include "link/gbk.h"

#include <QFile>

namespace xiema::documents {

QString CaptionFirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.read(4096);
    qsizetype end = 0;
    // Bytes can be searched before decoding, since no GBK character holds a CR or LF byte.
    while (end < content.size() && content[end] != '\r' && content[end] != '\n')
        ++end;
    return FromGbk(content.left(end));
}

} // namespace xiema::documents
