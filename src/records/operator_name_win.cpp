// The operator a record names: the account logged in to Windows, as the system tells it. The
// environment can be changed by anyone who starts the program.
#include "records/record_keeper.h"

#include <windows.h>

#include <iterator>

namespace xiema {

QString OperatorName()
{
    // UNLEN (256) plus the terminating zero.
    wchar_t name[257];
    DWORD size = DWORD(std::size(name));
    if (::GetUserNameW(name, &size) && size > 1)
        return QString::fromWCharArray(name, int(size) - 1);
    return {};
}

} // namespace xiema
