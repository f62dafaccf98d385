#include "shared_store/server_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <atomic>

namespace xiema {

namespace {

// A server that does not answer must not hold a lane for long: it claims nothing meanwhile.
constexpr int ConnectTimeoutSeconds = 5;
// Once connected: the longest a statement may run or wait for a lock on the server, and the
// longest the connection may wait for the server to acknowledge what was sent.
constexpr int StatementTimeoutMs = 10000;
// Idle seconds before the first probe, seconds between probes, probes unanswered before the
// connection counts as dead: a reply that never comes is noticed within about 11 s.
constexpr int KeepaliveIdleSeconds = 5;
constexpr int KeepaliveIntervalSeconds = 2;
constexpr int KeepaliveCount = 3;

// A value for libpq's key='value' pairs: quotes and backslashes escaped.
QString QuotedOption(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

} // namespace

QString ServerStoppedText()
{
    return QStringLiteral("服务器已停止或正在重启 (the server was stopped or is restarting)");
}

QString ConnectionLostText()
{
    return QStringLiteral("与服务器的连接中断了 (the connection to the server was lost)");
}

namespace {

// A cause, and whether it is the setup's fault (the server's or this bench's settings) rather
// than a server that went or cannot be reached.
struct Cause {
    QString text;
    bool setup = false;
};

Cause CauseOf(const QString &driverText)
{
    const auto has = [&](const char *words) { return driverText.contains(QLatin1String(words), Qt::CaseInsensitive); };
    if (has("server does not support SSL"))
        return {QStringLiteral("服务器不提供 TLS 加密连接,未发送密码 (the server offers no TLS: no password was sent; turn "
                               "on ssl= in the server's postgresql.conf with its certificate, and give the benches "
                               "hostssl lines in pg_hba.conf, as the user guide shows)"),
                true};
    if (has("channel binding"))
        return {QStringLiteral("服务器要求明文或 md5 密码,或无法证明它持有密码的校验值,未发送密码 (the server asked for a "
                               "clear-text or md5 password, or could not prove it holds the password's verifier: no "
                               "password was sent; the server needs password_encryption = scram-sha-256, the user's "
                               "password set again after it, and scram-sha-256 on the benches' hostssl lines in "
                               "pg_hba.conf)"),
                true};
    if (has("certificate verify failed") || has("does not match host name") || has("server certificate for"))
        return {QStringLiteral("服务器的证书未通过 [records] ca_file= 的检查,未发送密码 (the server's certificate does not "
                               "check against [records] ca_file= or does not name the host: no password was sent)"),
                true};
    if (has("password authentication failed"))
        return {QStringLiteral("服务器不接受密码文件中的密码 (the server refused the password in the password file)"), true};
    if (has("no pg_hba.conf entry"))
        return {QStringLiteral("服务器不允许这台工作台连接 (the server's pg_hba.conf has no line for this bench, its user "
                               "and database)"),
                true};
    if (has("does not exist") && (has("database") || has("role")))
        return {QStringLiteral("服务器上没有这个数据库或用户 (the server has no such database or user: check [records] "
                               "database=)"),
                true};
    if (has("shutdown command") || has("terminating connection due to administrator command")
        || has("the database system is shutting down") || has("the database system is starting up"))
        return {ServerStoppedText()};
    if (has("terminating connection") || has("server closed the connection") || has("EOF detected")
        || has("no connection to the server") || has("connection to server was lost") || has("SSL SYSCALL error")
        || has("could not receive data") || has("could not send data"))
        return {ConnectionLostText()};
    if (has("Connection refused"))
        return {QStringLiteral("服务器拒绝连接 (the server refused the connection: it is not running there, or not on "
                               "that port)")};
    if (has("timeout expired") || has("could not translate host name") || has("No route to host")
        || has("Network is unreachable") || has("timed out"))
        return {QStringLiteral("服务器没有应答 (the server does not answer: it is not running, or not reachable from here)")};
    return {};
}

} // namespace

QString ServerCause(const QString &driverText)
{
    return CauseOf(driverText).text;
}

QString ServerTroubleText(const QString &driverText)
{
    // libpq's words for a server that went or cannot be reached ("WARNING: terminating
    // connection…", "EOF detected", "Connection refused…") mean nothing to an operator: their
    // cause stands alone. A setup's fault keeps libpq's words after its cause, for whoever sets
    // the server up.
    const QString text = driverText.simplified();
    const Cause cause = CauseOf(text);
    if (!cause.text.isEmpty())
        return cause.setup ? cause.text + QStringLiteral(" [") + text + u']' : cause.text;
    if (text.isEmpty())
        return QStringLiteral("服务器出错 (the server reported an error it did not name)");
    return text;
}

QString ServerConnectOptions(const ServerAddress &address)
{
    // QPSQL turns each ";" into a space and hands the rest to libpq as key=value pairs, so a value
    // with spaces (the server's own settings in options=) is quoted the libpq way.
    QString options = QStringLiteral("connect_timeout=%1;application_name=xiema;keepalives=1;keepalives_idle=%2;"
                          "keepalives_interval=%3;keepalives_count=%4;tcp_user_timeout=%5;"
                          "options='-c statement_timeout=%5 -c lock_timeout=%5'")
        .arg(ConnectTimeoutSeconds)
        .arg(KeepaliveIdleSeconds)
        .arg(KeepaliveIntervalSeconds)
        .arg(KeepaliveCount)
        .arg(StatementTimeoutMs);
    // Every connection is TLS, and the password goes only inside SCRAM bound to that TLS channel:
    // a server that cannot prove it holds the password's verifier (one posing as the server,
    // or one asking for a clear-text or md5 password) gets nothing. With the server's CA,
    // verify-full also checks that the certificate chains to it and names the host connected to,
    // before anything else is sent.
    if (address.caFile.isEmpty())
        options += QStringLiteral(";sslmode=require");
    else
        options += QStringLiteral(";sslmode=verify-full;sslrootcert=")
                   + QuotedOption(QDir::fromNativeSeparators(QFileInfo(address.caFile).absoluteFilePath()));
    options += QStringLiteral(";channel_binding=require");
    return options;
}

void SetUpServerDatabase(QSqlDatabase &db, const ServerAddress &address, const QString &password)
{
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setUserName(address.user);
    db.setDatabaseName(address.database);
    if (!password.isEmpty())
        db.setPassword(password);
    db.setConnectOptions(ServerConnectOptions(address));
}

QString ServerErrorText(const QString &where, const QString &driverText)
{
    return QStringLiteral("无法使用记录服务器 (cannot use the records server) %1: %2").arg(where, ServerTroubleText(driverText));
}

ServerConnection::ServerConnection(const ServerAddress &address, const QString &password)
{
    static std::atomic<quint64> counter{0};
    name_ = QStringLiteral("xiema-server-%1").arg(++counter);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    SetUpServerDatabase(db_, address, password);
}

ServerConnection::~ServerConnection()
{
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

Result<void, QString> ServerConnection::open()
{
    const QString where = QStringLiteral("postgresql://%1@%2:%3/%4")
                              .arg(db_.userName(), db_.hostName())
                              .arg(db_.port())
                              .arg(db_.databaseName());
    if (!db_.isValid())
        return Failure{QStringLiteral("Qt 的 PostgreSQL 驱动未安装 (Qt's PostgreSQL driver QPSQL is not installed: "
                                      "libqt6sql6-psql)")};
    if (db_.open())
        return {};
    return Failure{ServerErrorText(where, db_.lastError().text())};
}

} // namespace xiema
