/*
 * Turns the settings' server entries into a checked ServerAddress and reads the password file that
 * address may name. ConfiguredServer drives the work: ParseServerUrl splits the URL, then the file
 * paths are added and the CA file is tried. ServerNoticeOnce runs the same check again to decide
 * whether the operator is told of an unchecked certificate. Failures come back as text for the
 * operator; the one state kept between calls is the flag that limits the notice to once a process.
 */
#include "shared_store/server_address.h"

#include "shared_store/password_file_access.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <atomic>

namespace xiema {

// The port is printed even where the URL left it out, so the text can differ from what the
// settings hold.
QString ServerAddress::display() const
{
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

Result<ServerAddress, QString> ParseServerUrl(const QString &url)
{
    const auto fail = [](const QString &why) { return Failure{why}; };
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString userPart = url.contains(u'@') ? url.section(u'@', 0, 0).section(QStringLiteral("//"), 1) : QString();
    if (!parsed.password().isEmpty() || userPart.contains(u':') || parsed.query().contains(QStringLiteral("password")))
        return fail(QStringLiteral(
            "[records] database= 不能包含密码 (the server address must not hold a password: put it in "
            "~/.pgpass, the file PGPASSFILE names, or a file named by [records] password_file=)"));
    // Messages below quote this rebuilt form, without the query, and nothing of a URL that did not
    // parse.
    const QString shown = parsed.isValid() ? QStringLiteral("%1://%2@%3%4").arg(parsed.scheme(), parsed.userName(),
                                                                                 parsed.host(), parsed.path())
                                           : QStringLiteral("the value");
    // Any query is refused, so connection options such as sslmode cannot come in through the URL.
    if (!parsed.isValid() || (parsed.scheme() != u"postgresql" && parsed.scheme() != u"postgres") || parsed.hasQuery())
        return fail(QStringLiteral("[records] database= 应为 postgresql://user@host:port/db (expected "
                                   "postgresql://user@host:port/db): %1")
                        .arg(shown));
    ServerAddress address;
    address.user = parsed.userName();
    address.host = parsed.host();
    address.port = parsed.port(5432);
    // The path keeps its leading slash: "/records" gives "records", "/" gives an empty name and
    // "/a/b" gives "a/b"; the last two are refused below.
    address.database = parsed.path().mid(1);
    if (address.user.isEmpty() || address.host.isEmpty() || address.database.isEmpty()
        || address.database.contains(u'/'))
        return fail(QStringLiteral("[records] database= 缺少用户、主机或数据库 (user, host or database missing; "
                                   "expected postgresql://user@host:port/db): %1")
                        .arg(shown));
    return address;
}

Result<std::optional<ServerAddress>, QString> ConfiguredServer(const ServerSettings &settings)
{
    // An empty optional is a success: with no server named, the other settings are not looked at.
    if (settings.database.isEmpty())
        return std::optional<ServerAddress>();
    auto parsed = ParseServerUrl(settings.database);
    if (!parsed)
        return Failure{parsed.why()};
    auto address = std::make_optional(std::move(*parsed));
    address->passwordFile = settings.passwordFile;
    address->caFile = settings.caFile;
    if (!address->caFile.isEmpty()) {
        // A CA file that cannot be read must not quietly become a connection that checks nothing.
        QFile ca(address->caFile);
        if (address->caFile.contains(u';')) {
            // Qt's PostgreSQL driver cuts its options at ";".
            return Failure{QStringLiteral("[records] ca_file= 的路径不能包含分号 (the CA certificate's path must not "
                                          "hold a \";\"): %1")
                               .arg(address->caFile)};
        }
        // Opened only to prove it can be read; the content is not examined here, and the file
        // closes at the end of this block.
        if (!ca.open(QIODevice::ReadOnly))
            return Failure{QStringLiteral("无法读取服务器的 CA 证书 (cannot read the server's CA certificate, "
                                          "[records] ca_file=) %1: %2")
                               .arg(address->caFile, ca.errorString())};
    }
    if (settings.passwordGiven)
        return Failure{QStringLiteral("[records] password= 不能写在设置文件中 (a password is never kept in xiema.ini: "
                                      "use password_file=, PGPASSFILE or ~/.pgpass)")};
    return address;
}

Message UncheckedServerNotice(const ServerAddress &address)
{
    if (!address.caFile.isEmpty())
        return {};
    return {QStringLiteral("与服务器 %1 的连接已加密,但服务器的证书未经验证: 密码只在绑定到该连接的 SCRAM 验证中使用,"
                           "冒充服务器者得不到密码,但能让这台工作台连上假的服务器。请在 xiema.ini 的 [records] 中用 "
                           "ca_file= 指定服务器的 CA 证书。")
                .arg(address.display()),
            QStringLiteral("the connection is encrypted but the server's certificate is not checked: the password "
                           "goes only inside SCRAM bound to the connection, so one posing as the server gets no "
                           "password, but this bench could be talking to it; set [records] ca_file= to the "
                           "server's CA certificate")};
}

Message ServerNoticeOnce(const ServerSettings &settings)
{
    // Shared by all threads: of several asking at once, one gets past it. The flag is spent even
    // when the settings name no server or are faulty.
    static std::atomic_flag asked = ATOMIC_FLAG_INIT;
    if (asked.test_and_set())
        return {};
    const auto address = ConfiguredServer(settings);
    // A configuration failure gives an empty message here; its reason reaches only those who call
    // ConfiguredServer themselves.
    return address && *address ? UncheckedServerNotice(**address) : Message{};
}

Result<QString, QString> ReadServerPassword(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("无法读取密码文件 (cannot read the password file) %1: %2").arg(path, file.errorString())};
    // Asked of the file already opened, before any of it is read; an empty answer means no
    // objection.
    if (const QString open = PasswordFileOpenToOthers(file); !open.isEmpty())
        return Failure{open};
    QString line = QString::fromUtf8(file.readLine());
    // readLine keeps the line ending, so "abc\r\n" becomes "abc"; spaces stay part of the
    // password. An empty file yields an empty password, which SetUpServerDatabase does not set.
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

} // namespace xiema
