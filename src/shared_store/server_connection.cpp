#include "server_connection.h"

#include <QSqlError>
#include <atomic>

namespace xiema {

namespace {

// A server that does not answer must not hold a lane for long: it claims nothing meanwhile.
constexpr int ConnectTimeoutSeconds = 5;

} // namespace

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
    db_.setHostName(address.host);
    db_.setPort(address.port);
    db_.setUserName(address.user);
    db_.setDatabaseName(address.database);
    if (!password.isEmpty())
        db_.setPassword(password);
    db_.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=xiema").arg(ConnectTimeoutSeconds));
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
