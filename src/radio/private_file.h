#pragma once
// Files that hold passwords (backups, profiles) are readable by their owner only, set before a
// byte is written: mode 0600 on Linux, on Windows an access list naming the user alone.
class QFile;

namespace xiema {

// For a file just opened for writing; false when the restriction could not be set.
bool RestrictToOwner(QFile &file);

} // namespace xiema
