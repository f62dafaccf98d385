#pragma once
// Folders that only this user may have written into: a port found in a folder another user can
// plant links in would receive the dealer password.
#include "message/result.h"

#include <QString>

namespace xiema {

// Whether the folder is this user's own directory, closed to group and others; if not, why (the
// system's words). A folder that does not exist is not private.
Result<void, QString> PrivateFolder(const QString &path);

// Creates the folder closed to others when it is missing (its parents as usual); whether it is
// private afterwards.
Result<void, QString> MakePrivateFolder(const QString &path);

// True when the file itself (a link, not what it points to) belongs to this user.
bool OwnedByUser(const QString &path);

} // namespace xiema
