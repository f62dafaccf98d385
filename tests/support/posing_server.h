#pragma once
// A program posing as a PostgreSQL server on 127.0.0.1: it declines TLS, or accepts it with a
// certificate of its own, then asks the client for a clear-text or an md5 password and keeps
// whatever the client sends after the question, so a test can see that no password came.
#include "message/result.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

namespace xiema::test {

class PosingServer {
public:
    enum class Tls { Declined, Accepted };
    enum class Asks { ClearText, Md5 };

    PosingServer(Tls tls, Asks asks);
    ~PosingServer();
    PosingServer(const PosingServer &) = delete;
    PosingServer &operator=(const PosingServer &) = delete;

    // Why not, when the listener or its certificate could not be made.
    Result<void, QString> start();
    int port() const { return port_; }
    // Everything clients sent after the password was asked for, decrypted.
    QByteArray answers() const;
    // Clients that got as far as the password question.
    int asked() const { return asked_; }

private:
    void serve(qintptr descriptor);

    const Tls tls_;
    const Asks asks_;
    QTemporaryDir dir_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> port_{0};
    std::atomic<int> asked_{0};
    mutable std::mutex mutex_;
    QByteArray answers_;
};

} // namespace xiema::test
