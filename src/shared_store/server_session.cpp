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
    Result<void, QString> outcome;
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

Result<QSqlQuery *, QString> ServerLink::exec(const QString &sql, const QVariantList &values)
{
    auto &query = prepared_[sql];
    if (!query) {
        query = std::make_unique<QSqlQuery>(db_);
        if (!query->prepare(sql)) {
            const QString why = query->lastError().text();
            query.reset();
            prepared_.erase(sql);
            lastDriverError_ = why;
            return Failure{why};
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
        lastDriverError_ = query->lastError().text();
        return Failure{lastDriverError_};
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
            call->outcome = perform(*call);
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

    Result<void, QString> connect(const Call &call)
    {
        if (connection)
            return {};
        if (!failedWhy.isEmpty() && call.queued <= failedAt)
            return Failure{failedWhy};
        connection = std::make_unique<ServerConnection>(address, password);
        link = std::make_unique<ServerLink>(connection->database());
        ++*opened;
        Result<void, QString> ready = connection->open();
        if (ready && setUp)
            ready = setUp(*link);
        if (!ready) {
            drop();
            failedAt = Clock::now();
            failedWhy = ready.why();
            return ready;
        }
        failedWhy.clear();
        return {};
    }

    Result<void, QString> perform(const Call &call)
    {
        // A connection the server dropped while it lay idle is found out by the first statement
        // on it: that statement is tried once more on a new connection.
        Result<void, QString> done;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (auto connected = connect(call); !connected)
                return connected;
            done = (*call.body)(*link);
            if (done)
                return done;
            const bool lost = ConnectionLost(done.why()) || ConnectionLost(link->lastDriverError())
                              || ConnectionLost(connection->database().lastError().text());
            if (lost)
                drop();
            else
                return done;
        }
        return done;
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

Result<void, QString> ServerSession::run(const Body &body)
{
    Call call;
    call.body = &body;
    std::unique_lock lock(d_->mutex);
    d_->calls.push_back(&call);
    d_->wake.notify_all();
    d_->ended.wait(lock, [&] { return call.finished; });
    return call.outcome;
}

} // namespace xiema
