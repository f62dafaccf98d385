#pragma once
// Folders that only this user may have written into: a port found in a folder another user can
// plant links in would receive the dealer password.
#include <QString>

namespace xiema {

// True when the folder is this user's own directory, closed to group and others; otherwise
// false and why. A folder that does not exist is not private.
bool PrivateFolder(const QString &path, QString *why = nullptr);

// Creates the folder closed to others when it is missing (its parents as usual); true when it
// is private afterwards, otherwise false and why.
bool MakePrivateFolder(const QString &path, QString *why = nullptr);

// True when the file itself (a link, not what it points to) belongs to this user.
bool OwnedByUser(const QString &path);

} // namespace xiema
