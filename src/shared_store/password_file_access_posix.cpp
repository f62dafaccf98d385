#include "shared_store/password_file_access.h"

namespace xiema {

QString PasswordFileOpenToOthers(const QFile &file)
{
    // As libpq does for ~/.pgpass: a password others can read is no secret any more.
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!(file.permissions() & others))
        return {};
    return QStringLiteral("密码文件可被其他用户读取 (the password file %1 can be read by other users: chmod 600 it)")
        .arg(file.fileName());
}

} // namespace xiema
