#pragma once
// A real PostgreSQL server of the test's own: initdb into a temporary folder, a Unix socket
// there and a free TCP port on 127.0.0.1, a password asked over TCP. PostgreSQL refuses to run
// as root, so as root the server runs as the `postgres` user (`runuser`) in a folder it owns.
// TLS is on, as every bench requires: the server's certificate (for 127.0.0.1) comes from a CA
// the test makes, and a second CA that signed nothing stands for the wrong one.
#include "message/result.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace xiema::test {

class PostgresServer {
public:
    static constexpr char User[] = "xiema";
    static constexpr char Database[] = "xiema";
    static constexpr char Password[] = "s3cret-xiema-pg";

    // Where the server's programs are; XIEMA_PG_BIN names another place.
    static QString binDir();
    // The server's programs are installed (scripts/setup.sh installs postgresql-15).
    static bool available();
    static QString absence();

    ~PostgresServer() { stop(); }

    // The certificates, made by the openssl program at the first start.
    QString caFile() const { return dir_.filePath("ca.pem"); }
    QString wrongCaFile() const { return dir_.filePath("wrong-ca.pem"); }

    // Makes the cluster the first time, then starts the server on the same port.
    Result<void, QString> start();
    bool stop();
    bool running() const { return running_; }

    int port() const { return port_; }
    QString socketDir() const { return dir_.path(); }
    // For [records] database=: no password, it is in passwordFile().
    QString url(const QString &user = User) const;
    // The password, alone on the first line, readable by this process's user only.
    QString passwordFile() const { return dir_.filePath("client-password"); }
    QString log() const;
    // Runs SQL as the cluster's owner through the socket (no password asked there).
    // What it printed; why, when the statement failed.
    Result<QString, QString> sql(const QString &statement);

private:
    QString dataDir() const { return dir_.filePath("data"); }

    Result<void, QString> make();
    Result<void, QString> makeCertificates();
    Result<void, QString> createDatabase();

    // The server's programs as the user that owns the folder.
    Result<void, QString> run(const QString &program, const QStringList &arguments);

    // A port nobody listens on now: the kernel's pick for a socket bound to port 0.
    static int freePort();

    QTemporaryDir dir_;
    int port_ = 0;
    bool made_ = false;
    bool running_ = false;
};

} // namespace xiema::test
