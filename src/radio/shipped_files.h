#pragma once
// Where the files shipped with xiema are found (the settings file, the caption file): beside the
// executable in a build, or in ../share/xiema from it once installed (/usr/bin → /usr/share/xiema).
#include <QString>
#include <QStringList>

namespace xiema {

// The places `relative` may be shipped at, in the order they are looked at.
QStringList ShippedFileCandidates(const QString &relative);

// The first of those places that holds the file; the one beside the executable when none does.
QString ShippedFile(const QString &relative);

} // namespace xiema
