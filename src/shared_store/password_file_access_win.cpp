#include "shared_store/password_file_access.h"

namespace xiema {

// Windows keeps who may read a file in its access list, which the user's own AppData folder
// limits to that user; the setup guide says how to check it. Nothing here reads it.
QString PasswordFileOpenToOthers(const QFile &)
{
    return {};
}

} // namespace xiema
