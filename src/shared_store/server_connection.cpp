#include "server_connection.h"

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
    // verify-full: the server's certificate must chain to this CA and name the host connected to,
    // and libpq sends no password before both hold.
    if (!address.caFile.isEmpty())
        options += QStringLiteral(";sslmode=verify-full;sslrootcert=")
                   + QuotedOption(QDir::fromNativeSeparators(QFileInfo(address.caFile).absoluteFilePath()));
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
    return QStringLiteral("无法使用记录服务器 (cannot use the records server) %1: %2")
        .arg(where, driverText.simplified());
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

bool ServerConnection::open(QString *error)
{
    const QString where = QStringLiteral("postgresql://%1@%2:%3/%4")
                              .arg(db_.userName(), db_.hostName())
                              .arg(db_.port())
                              .arg(db_.databaseName());
    if (!db_.isValid()) {
        if (error)
            *error = QStringLiteral("Qt 的 PostgreSQL 驱动未安装 (Qt's PostgreSQL driver QPSQL is not installed: "
                                    "libqt6sql6-psql)");
        return false;
    }
    if (db_.open())
        return true;
    if (error)
        *error = ServerErrorText(where, db_.lastError().text());
    return false;
}

} // namespace xiema
