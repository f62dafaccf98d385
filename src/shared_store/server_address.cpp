#include "server_address.h"

#include "settings.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace xiema {

QString ServerAddress::display() const
{
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

std::optional<ServerAddress> ParseServerUrl(const QString &url, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString userPart = url.contains(u'@') ? url.section(u'@', 0, 0).section(QStringLiteral("//"), 1) : QString();
    if (!parsed.password().isEmpty() || userPart.contains(u':') || parsed.query().contains(QStringLiteral("password")))
        return fail(QStringLiteral(
            "[records] database= 不能包含密码 (the server address must not hold a password: put it in "
            "~/.pgpass, the file PGPASSFILE names, or a file named by [records] password_file=)"));
    const QString shown = parsed.isValid() ? QStringLiteral("%1://%2@%3%4").arg(parsed.scheme(), parsed.userName(),
                                                                                 parsed.host(), parsed.path())
                                           : QStringLiteral("the value");
    if (!parsed.isValid() || (parsed.scheme() != u"postgresql" && parsed.scheme() != u"postgres") || parsed.hasQuery())
        return fail(QStringLiteral("[records] database= 应为 postgresql://user@host:port/db (expected "
                                   "postgresql://user@host:port/db): %1")
                        .arg(shown));
    ServerAddress address;
    address.user = parsed.userName();
    address.host = parsed.host();
    address.port = parsed.port(5432);
    address.database = parsed.path().mid(1);
    if (address.user.isEmpty() || address.host.isEmpty() || address.database.isEmpty()
        || address.database.contains(u'/'))
        return fail(QStringLiteral("[records] database= 缺少用户、主机或数据库 (user, host or database missing; "
                                   "expected postgresql://user@host:port/db): %1")
                        .arg(shown));
    return address;
}

std::optional<ServerAddress> ConfiguredServer(QString *error)
{
    const QString url = SettingValue(QStringLiteral("records/database"));
    if (url.isEmpty())
        return std::nullopt;
    auto address = ParseServerUrl(url, error);
    if (address)
        address->passwordFile = SettingValue(QStringLiteral("records/password_file"));
    if (address && SettingValue(QStringLiteral("records/password")).size() > 0) {
        if (error)
            *error = QStringLiteral("[records] password= 不能写在设置文件中 (a password is never kept in xiema.ini: "
                                    "use password_file=, PGPASSFILE or ~/.pgpass)");
        return std::nullopt;
    }
    return address;
}

std::optional<QString> ReadServerPassword(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取密码文件 (cannot read the password file) %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
#ifndef Q_OS_WIN
    // As libpq does for ~/.pgpass: a password others can read is no secret any more.
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (file.permissions() & others) {
        if (error)
            *error = QStringLiteral("密码文件可被其他用户读取 (the password file %1 can be read by other users: "
                                    "chmod 600 it)")
                         .arg(path);
        return std::nullopt;
    }
#endif
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

} // namespace xiema
