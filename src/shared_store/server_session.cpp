#include "shared_store/server_session.h"

#include "shared_store/server_connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace xiema {

namespace {

using Clock = std::chrono::steady_clock;

// Calls queued while a connection failed to open fail at once with its reason, rather than each
// waiting out the connect timeout in turn; a call asked after it tries again.
struct Call {
    const ServerSession::Body *body;
    Clock::time_point queued = Clock::now();
    QString error;
    bool ok = false;
    bool finished = false;
};

} // namespace

bool ConnectionLost(const QString &driverText)
{
    static const char *const signs[] = {"server closed the connection", "terminating connection", "EOF detected",
                                        "no connection to the server", "connection to server was lost",
                                        "SSL SYSCALL error", "could not send data", "could not receive data",
                                        "SSL connection has been closed", "connection not open"};
    for (const char *sign : signs)
        if (driverText.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    // A body that turned the driver's text into the operator's.
    return driverText.contains(ServerStoppedText()) || driverText.contains(ConnectionLostText());
}

QSqlQuery *ServerLink::exec(const QString &sql, const QVariantList &values, QString *error)
{
    auto &query = prepared_[sql];
    if (!query) {
        query = std::make_unique<QSqlQuery>(db_);
        if (!query->prepare(sql)) {
            const QString why = query->lastError().text();
            query.reset();
            prepared_.erase(sql);
            *error = lastDriverError_ = why;
            return nullptr;
        }
    }
    // A null text would reach the server as NULL, which no column here takes.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        query->bindValue(i, value.typeId() == QMetaType::QString && value.toString().isNull()
                                ? QVariant(QString::fromLatin1(""))
                                : value);
    }
    if (!query->exec()) {
        *error = lastDriverError_ = query->lastError().text();
        return nullptr;
    }
    lastDriverError_.clear();
    return query.get();
}

struct ServerSession::Private {
    ServerAddress address;
    QString password;
    Body setUp;
    std::atomic<int> *opened = nullptr;

    std::mutex mutex;
    std::condition_variable wake;  // the thread: a call is queued, or the session ends
    std::condition_variable ended; // the callers: a call finished
    std::deque<Call *> calls;
    bool stopping = false;
    std::unique_ptr<QThread> thread;

    // The thread's own.
    std::unique_ptr<ServerConnection> connection;
    std::unique_ptr<ServerLink> link; // before the connection it stands on
    Clock::time_point failedAt{};
    QString failedWhy;

    void loop()
    {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [&] { return stopping || !calls.empty(); });
            if (calls.empty() && stopping)
                break;
            Call *call = calls.front();
            calls.pop_front();
            lock.unlock();
            call->ok = perform(*call, &call->error);
            lock.lock();
            call->finished = true;
            ended.notify_all();
        }
        lock.unlock();
        drop();
    }

    // The connection goes first: its statements, with no driver left, are not deallocated on a
    // server that is gone (which Qt would warn of on the terminal); the server frees them itself.
    void drop()
    {
        connection.reset();
        link.reset();
    }

    bool connect(const Call &call, QString *error)
    {
        if (connection)
            return true;
        if (!failedWhy.isEmpty() && call.queued <= failedAt) {
            *error = failedWhy;
            return false;
        }
        connection = std::make_unique<ServerConnection>(address, password);
        link = std::make_unique<ServerLink>(connection->database());
        ++*opened;
        QString why;
        if (!connection->open(&why) || (setUp && !setUp(*link, &why))) {
            drop();
            failedAt = Clock::now();
            failedWhy = why;
            *error = why;
            return false;
        }
        failedWhy.clear();
        return true;
    }

    bool perform(const Call &call, QString *error)
    {
        // A connection the server dropped while it lay idle is found out by the first statement
        // on it: that statement is tried once more on a new connection.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!connect(call, error))
                return false;
            QString why;
            if ((*call.body)(*link, &why))
                return true;
            const bool lost = ConnectionLost(why) || ConnectionLost(link->lastDriverError())
                              || ConnectionLost(connection->database().lastError().text());
            if (lost)
                drop();
            *error = why;
            if (!lost)
                return false;
        }
        return false;
    }
};

ServerSession::ServerSession(ServerAddress address, QString password) : d_(std::make_unique<Private>())
{
    d_->address = std::move(address);
    d_->password = std::move(password);
    d_->opened = &opened_;
    d_->thread.reset(QThread::create([this] { d_->loop(); }));
    d_->thread->start();
}

ServerSession::~ServerSession()
{
    {
        std::lock_guard lock(d_->mutex);
        d_->stopping = true;
    }
    d_->wake.notify_all();
    d_->thread->wait();
}

void ServerSession::setUp(Body setUp)
{
    std::lock_guard lock(d_->mutex);
    d_->setUp = std::move(setUp);
}

bool ServerSession::run(const Body &body, QString *error)
{
    Call call;
    call.body = &body;
    std::unique_lock lock(d_->mutex);
    d_->calls.push_back(&call);
    d_->wake.notify_all();
    d_->ended.wait(lock, [&] { return call.finished; });
    if (!call.ok && error)
        *error = call.error;
    return call.ok;
}

} // namespace xiema
