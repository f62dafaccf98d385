// The operator a record names: the account the program runs as, from the user database. The
// environment can lie or be empty (a service, `sudo`, a shell with USER unset).
#include "records/record_keeper.h"

#include <pwd.h>
#include <unistd.h>

namespace xiema {

QString OperatorName()
{
    if (const passwd *account = ::getpwuid(::geteuid()); account && account->pw_name && *account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    // An account the user database does not list (a container given a bare number): its number.
    return QString::number(::geteuid());
}

} // namespace xiema
