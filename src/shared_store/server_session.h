#pragma once
// A bench's one connection to the shared server, on a thread of its own: a Qt SQL connection
// belongs to the thread that opened it, and the fleet's lanes call from their own threads, so
// every call is handed to this thread and runs there in turn. The connection is opened when
// first needed, and opened again when the server dropped it (restarted, a network cut): a
// statement that failed on a dropped connection is tried once more on a new one.
#include "message/result.h"
#include "shared_store/server_address.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace xiema {

// What a call gets on the session's thread: the connection, and its statements prepared once
// and kept, so a statement asked again costs one round trip (no prepare, no deallocate).
class ServerLink {
public:
    explicit ServerLink(QSqlDatabase &db) : db_(db) {}
    QSqlDatabase &database() { return db_; }
    // The statement with its values bound, run; the driver's why when the server refused it.
    Result<QSqlQuery *, QString> exec(const QString &sql, const QVariantList &values);
    // The driver's own text of the last statement that failed: whether the connection was lost is
    // told by it, whatever the body made of it for the operator.
    const QString &lastDriverError() const { return lastDriverError_; }

private:
    QSqlDatabase &db_;
    QString lastDriverError_;
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared_;
};

class ServerSession {
public:
    ServerSession(ServerAddress address, QString password);
    ~ServerSession();
    ServerSession(const ServerSession &) = delete;
    ServerSession &operator=(const ServerSession &) = delete;

    // setUp runs once on each new connection before the first body (the schema); why not, when
    // the server could not be reached or a statement failed.
    using Body = std::function<Result<void, QString>(ServerLink &)>;
    void setUp(Body setUp);
    Result<void, QString> run(const Body &body);

    // Connections opened so far (for the benchmark: one, and one more after each loss).
    int connectionsOpened() const { return opened_; }

private:
    struct Private;
    std::unique_ptr<Private> d_;
    std::atomic<int> opened_{0};
};

// Whether a driver's error says the connection itself is gone (not the statement refused).
bool ConnectionLost(const QString &driverText);

} // namespace xiema
