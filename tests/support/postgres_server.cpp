/*
 * Runs a real PostgreSQL server out of a temporary folder, for tests that need one. The first
 * start() prepares the folder through make(), starts the server and creates the database; after a
 * stop(), another start() brings the same data back on the same port. Server programs go through
 * run(), which changes to the postgres user when the test is root, while psql, createdb and
 * openssl run as the test's own user. Tests connect over TCP with url() and a password, whereas
 * sql() uses the Unix socket in the folder, where none is asked for.
 */
#include "support/postgres_server.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace xiema::test {

namespace {

// PostgreSQL's initdb and server refuse to run as root, so root has to hand them to another user.
bool asRoot()
{
    return geteuid() == 0;
}

} // namespace

// Looks for initdb and pg_ctl alone; psql and createdb are taken from the same folder unchecked.
bool PostgresServer::available()
{
    return QFile::exists(binDir() + "/initdb") && QFile::exists(binDir() + "/pg_ctl");
}

QString PostgresServer::binDir()
{
    const QString named = qEnvironmentVariable("XIEMA_PG_BIN");
    return named.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : named;
}

QString PostgresServer::absence()
{
    return QStringLiteral("no PostgreSQL server programs in %1: install postgresql-15 (scripts/setup.sh)")
        .arg(binDir());
}

// Calling it on a running server does nothing and succeeds.
Result<void, QString> PostgresServer::start()
{
    if (running_)
        return {};
    // Taken before make() sets made_, since the database can be created only later, once the
    // server runs.
    const bool first = !made_;
    if (first) {
        if (auto made = make(); !made)
            return made;
    }
    // The server listens on the loopback address and on a Unix socket in the temporary folder.
    // Without fsync it is faster, and the data need not survive a crash of the machine.
    QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c log_connections=on -c max_connections=200")
                          .arg(port_)
                          .arg(dir_.path());
    options += QStringLiteral(" -c ssl=on -c ssl_cert_file=%1 -c ssl_key_file=%2")
                   .arg(dir_.filePath("server.crt"), dir_.filePath("server.key"));
    // With -w pg_ctl returns once the server accepts connections, so createDatabase() can follow
    // at once.
    if (auto started = run(binDir() + "/pg_ctl", {"start", "-w", "-t", "60", "-D", dataDir(), "-l",
                                                  dir_.filePath("server.log"), "-o", options});
        !started)
        return started;
    running_ = true;
    return first ? createDatabase() : Result<void, QString>();
}

// Fast mode breaks off open sessions instead of waiting for clients to leave. A server that is not
// running counts as stopped.
bool PostgresServer::stop()
{
    if (!running_)
        return true;
    running_ = false;
    return run(binDir() + "/pg_ctl", {"stop", "-w", "-t", "60", "-m", "fast", "-D", dataDir()}).ok();
}

// The password is left out of the address; a client takes it from passwordFile().
QString PostgresServer::url(const QString &user) const
{
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user).arg(port_).arg(Database);
}

// Empty when there is no log yet. The log is kept over restarts, so a test looking for new entries
// has to allow for the old ones.
QString PostgresServer::log() const
{
    QFile file(dir_.filePath("server.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The host is the folder, which makes psql use the Unix socket there. The switches skip the user's
// psqlrc and print bare values: a query for one number gives just its digits, and several columns
// come separated by a vertical bar.
Result<QString, QString> PostgresServer::sql(const QString &statement)
{
    QProcess psql;
    psql.start(binDir() + "/psql", {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", dir_.path(), "-p",
                                    QString::number(port_), "-U", User, "-d", Database, "-c", statement});
    psql.waitForFinished(60000);
    if (psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0)
        return Failure{QString::fromUtf8(psql.readAllStandardError())};
    return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
}

// The order matters: the folder must belong to the postgres user before initdb creates the data in
// it, and the certificates must exist before the server first starts with TLS on.
Result<void, QString> PostgresServer::make()
{
    if (!dir_.isValid())
        return Failure{QString("no temporary folder")};
    // Chosen once and kept, so an address from url() still holds after a restart.
    port_ = freePort();
    // The client's password file, the user's own as libpq wants it.
    QFile client(passwordFile());
    if (!client.open(QIODevice::WriteOnly) || client.write(QByteArray(Password) + "\n") < 0)
        return Failure{QString("cannot write " + passwordFile())};
    // libpq ignores a password file that its group or others can read.
    client.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    client.close();
    // A second copy of the password, for initdb: under root that runs as postgres, while the
    // client's file stays with the test's user.
    const QString initPassword = dir_.filePath("init-password");
    QFile init(initPassword);
    if (!init.open(QIODevice::WriteOnly) || init.write(QByteArray(Password) + "\n") < 0)
        return Failure{QString("cannot write " + initPassword)};
    init.close();
    if (asRoot()) {
        const passwd *postgres = getpwnam("postgres");
        if (!postgres)
            return Failure{QString("running as root and no `postgres` user to run the server as")};
        if (chown(QFile::encodeName(dir_.path()).constData(), postgres->pw_uid, postgres->pw_gid) != 0
            || chown(QFile::encodeName(initPassword).constData(), postgres->pw_uid, postgres->pw_gid) != 0)
            return Failure{QString("cannot give the temporary folder to the postgres user")};
    }
    // Local connections are trusted and TCP ones need the password by SCRAM, which is why sql()
    // and createDatabase() go through the socket.
    if (auto initialized = run(binDir() + "/initdb",
                               {"-D", dataDir(), "-U", User, "--pwfile", initPassword, "--auth-local=trust",
                                "--auth-host=scram-sha-256", "-E", "UTF8", "--no-locale", "--no-sync"});
        !initialized)
        return initialized;
    QFile::remove(initPassword);
    if (auto certified = makeCertificates(); !certified)
        return certified;
    // Set last, so a preparation that failed halfway does not count as made.
    made_ = true;
    return {};
}

// Makes a CA, a second CA and a server certificate signed by the first. Both CAs bear the same
// name but have different keys, so a client given wrong-ca.pem fails on the signature, not on an
// unknown issuer's name.
Result<void, QString> PostgresServer::makeCertificates()
{
    QString why;
    // Runs in the folder, so the bare file names in the arguments land there. On failure it leaves
    // the reason in why, and the chain of calls stops at that point.
    const auto openssl = [&](const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        process.start(QStringLiteral("openssl"), arguments);
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
        why = "openssl " + arguments.join(' ') + ": " + QString::fromUtf8(process.readAllStandardError());
        return false;
    };
    const QStringList key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    QFile extensions(dir_.filePath("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly) || extensions.write("subjectAltName=IP:127.0.0.1\n") < 0)
        return Failure{QString("cannot write " + extensions.fileName())};
    extensions.close();
    if (!openssl(QStringList{"req", "-x509"} + key + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                                                                "-subj", "/CN=xiema test CA"})
        || !openssl(QStringList{"req", "-x509"} + key
                    + QStringList{"-keyout", "wrong-ca.key", "-out", "wrong-ca.pem", "-days", "2", "-subj",
                                  "/CN=xiema test CA"})
        || !openssl(QStringList{"req"} + key
                    + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"})
        || !openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", "server.crt", "-days", "2", "-extfile", "server.ext"}))
        return Failure{why};
    // The server refuses a key that others can read, and runs as postgres when the test is root.
    const QString serverKey = dir_.filePath("server.key");
    QFile::setPermissions(serverKey, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (asRoot()) {
        // openssl ran as root here, so the key belongs to root until it is handed over.
        const passwd *postgres = getpwnam("postgres");
        if (!postgres || chown(QFile::encodeName(serverKey).constData(), postgres->pw_uid, postgres->pw_gid) != 0)
            return Failure{QString("cannot give the server's key to the postgres user")};
    }
    return {};
}

// Runs after the server is up and connects through the socket, without a password.
Result<void, QString> PostgresServer::createDatabase()
{
    QProcess createdb;
    createdb.start(binDir() + "/createdb",
                   {"-h", dir_.path(), "-p", QString::number(port_), "-U", User, Database});
    createdb.waitForFinished(60000);
    if (createdb.exitStatus() != QProcess::NormalExit || createdb.exitCode() != 0)
        return Failure{QString("createdb: " + QString::fromUtf8(createdb.readAllStandardError()))};
    return {};
}

// Starts the program directly, or through runuser when the test is root, and waits up to two
// minutes for its end.
Result<void, QString> PostgresServer::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // The test's own current folder may be closed to the postgres user; this one has been given to
    // it.
    process.setWorkingDirectory(dir_.path());
    if (asRoot())
        process.start(QStringLiteral("runuser"), QStringList{"-u", "postgres", "--", program} + arguments);
    else
        process.start(program, arguments);
    // The server's log is added because pg_ctl itself says little about why a start failed.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Failure{QStringLiteral("%1 failed: %2%3\n%4")
                               .arg(QFileInfo(program).fileName(), QString::fromUtf8(process.readAllStandardError()),
                                    QString::fromUtf8(process.readAllStandardOutput()), log())};
    return {};
}

// Binds to port 0, reads back the number the system chose and closes the socket so that the server
// can take it. Gives 0 when no port could be bound.
int PostgresServer::freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = 0;
    // The port comes back in network byte order, hence ntohs.
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

} // namespace xiema::test
