#pragma once
// Whether a password file is readable by others than its owner, the way each platform says it.
#include <QFile>
#include <QString>

namespace xiema {

// Why others can read or change the file (a sentence for the operator), or empty when only its
// owner can.
QString PasswordFileOpenToOthers(const QFile &file);

} // namespace xiema
