#pragma once

#include <QString>

class QFileDevice;

namespace xiema {

// Why a file could not be opened or written, in Chinese with its English gloss: "磁盘已满 (no space
// left on the device)" and not Qt's "Unknown error". savedErrno is errno taken right after the
// failing call (0 where the platform does not set it); needed is how many bytes were to go in.
QString FileFailure(const QFileDevice &file, int savedErrno, qint64 needed);

} // namespace xiema
