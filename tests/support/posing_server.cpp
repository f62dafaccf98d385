/*
 * Plays the server's side of a PostgreSQL connection up to the password question, then records the
 * reply. start() makes a certificate and runs a listener in a thread of its own, which serves one
 * client after another with blocking calls. The test's thread reads the results meanwhile, so the
 * counters are atomic and the recorded bytes lie behind a mutex.
 */
#include "support/posing_server.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtEndian>
#include <future>

namespace xiema::test {

namespace {

constexpr quint32 SslRequestCode = 80877103;
constexpr quint32 GssEncRequestCode = 80877104;
constexpr int WaitMs = 10000;

// A listener that hands over the socket's descriptor, so the connection can become TLS after
// the plain bytes of PostgreSQL's SSLRequest.
class DescriptorListener : public QTcpServer {
public:
    // Hands the descriptor over once; a second call gives -1, which serve() turns away.
    qintptr take()
    {
        const qintptr taken = pending_;
        pending_ = -1;
        return taken;
    }

protected:
    // The base class would wrap the descriptor in a plain QTcpSocket here; keeping the number lets
    // serve() give it to a QSslSocket.
    void incomingConnection(qintptr descriptor) override { pending_ = descriptor; }

private:
    qintptr pending_ = -1;
};

// Bytes beyond size stay in the socket for the next read. The time limit applies to each wait, not
// to the whole read.
bool ReadExactly(QSslSocket &socket, qint64 size, QByteArray *into)
{
    while (socket.bytesAvailable() < size)
        if (!socket.waitForReadyRead(WaitMs))
            return false;
    *into = socket.read(size);
    return true;
}

// PostgreSQL sends integers with the high byte first: 12 becomes 00 00 00 0C.
QByteArray Int32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

PosingServer::PosingServer(Tls tls, Asks asks) : tls_(tls), asks_(asks) {}

// The listening loop looks at stopping_ at least every 100 ms when idle, but a client being served
// is finished first, so this can take several seconds.
PosingServer::~PosingServer()
{
    stopping_ = true;
    if (thread_)
        thread_->wait();
}

Result<void, QString> PosingServer::start()
{
    QProcess openssl;
    openssl.setWorkingDirectory(dir_.path());
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                   "posing.key", "-out", "posing.crt", "-days", "2", "-subj", "/CN=127.0.0.1"});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return Failure{"openssl: " + QString::fromUtf8(openssl.readAllStandardError())};
    std::promise<int> listening;
    auto port = listening.get_future();
    // The listener is created inside the thread because Qt sockets belong to the thread that makes
    // them. Port 0 asks the system for a free one.
    thread_.reset(QThread::create([this, &listening] {
        DescriptorListener listener;
        if (!listener.listen(QHostAddress::LocalHost, 0)) {
            listening.set_value(0);
            return;
        }
        listening.set_value(listener.serverPort());
        while (!stopping_) {
            if (listener.waitForNewConnection(100))
                serve(listener.take());
        }
    }));
    thread_->start();
    // Blocks until the thread has reported its port, which also keeps the promise it refers to
    // alive until then; 0 means it could not listen.
    port_ = port.get();
    if (port_ == 0)
        return Failure{QStringLiteral("the posing server could not listen")};
    return {};
}

QByteArray PosingServer::answers() const
{
    std::lock_guard lock(mutex_);
    return answers_;
}

void PosingServer::serve(qintptr descriptor)
{
    QSslSocket socket;
    if (descriptor < 0 || !socket.setSocketDescriptor(descriptor))
        return;
    QByteArray request;
    // A client may ask for GSS encryption first, then TLS; each is a length and a code.
    while (true) {
        if (!ReadExactly(socket, 8, &request))
            return;
        const quint32 code = qFromBigEndian<quint32>(request.constData() + 4);
        if (code == GssEncRequestCode) {
            socket.write("N");
            continue;
        }
        if (code != SslRequestCode)
            break; // a plain startup message's first 8 bytes
        // After the refusal the client either goes on in plain text or hangs up. Hanging up ends
        // the read, and asked_ stays as it was.
        if (tls_ == Tls::Declined) {
            socket.write("N");
            socket.flush();
            request.clear();
            if (!ReadExactly(socket, 8, &request))
                return;
            break;
        }
        // The single S must leave as plain text before the handshake begins.
        socket.write("S");
        socket.flush();
        QFile certificate(dir_.filePath("posing.crt"));
        QFile key(dir_.filePath("posing.key"));
        if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return;
        socket.setLocalCertificate(QSslCertificate(&certificate));
        socket.setPrivateKey(QSslKey(&key, QSsl::Ec));
        socket.startServerEncryption();
        if (!socket.waitForEncrypted(WaitMs))
            return;
        request.clear();
        // The client starts over inside TLS, so the startup message's first 8 bytes are read here.
        if (!ReadExactly(socket, 8, &request))
            return;
        break;
    }
    // The rest of the startup message (user, database), then the password question.
    const quint32 length = qFromBigEndian<quint32>(request.constData());
    QByteArray rest;
    // The length counts itself and the version, the 8 bytes already read: a message of 50 has 42
    // to come.
    if (length < 8 || length > 10000 || !ReadExactly(socket, length - 8, &rest))
        return;
    // The length leaves out the letter R but counts its own 4 bytes: 8 is length and code, 12 adds
    // the 4 bytes of salt. Code 3 asks for clear text, 5 for md5.
    QByteArray question("R");
    if (asks_ == Asks::ClearText)
        question += Int32(8) + Int32(3);
    else
        question += Int32(12) + Int32(5) + QByteArray("salt", 4);
    socket.write(question);
    socket.flush();
    ++asked_;
    // Listening ends when the client leaves or is silent for 3 seconds. Only then do the bytes
    // reach answers_, so asked() can rise well before answers() shows anything.
    QByteArray heard;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(3000))
        heard += socket.readAll();
    heard += socket.readAll();
    std::lock_guard lock(mutex_);
    answers_ += heard;
}

} // namespace xiema::test
