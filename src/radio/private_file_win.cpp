// Windows: the file's access list is replaced by one entry, full access for the user running
// the program, and no longer inherits the folder's entries (which may let every user read).
#include "radio/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <windows.h>
#include <aclapi.h>

namespace xiema {

namespace {

// The SID of the user the process runs as, inside the returned buffer.
std::unique_ptr<char[]> CurrentUser(PSID *sid)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<char[]>(size ? size : 1);
    const bool ok = size && ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
    ::CloseHandle(token);
    if (!ok)
        return nullptr;
    *sid = reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid;
    return buffer;
}

} // namespace

bool RestrictToOwner(QFile &file)
{
    PSID user = nullptr;
    const auto userBuffer = CurrentUser(&user);
    if (!userBuffer)
        return false;
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = GENERIC_ALL;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(user);
    PACL acl = nullptr;
    if (::SetEntriesInAclW(1, &entry, nullptr, &acl) != ERROR_SUCCESS)
        return false;
    std::wstring path = QDir::toNativeSeparators(QFileInfo(file.fileName()).absoluteFilePath()).toStdWString();
    const DWORD result = ::SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, acl, nullptr);
    ::LocalFree(acl);
    return result == ERROR_SUCCESS;
}

} // namespace xiema
