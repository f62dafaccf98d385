#pragma once
// One connection to the shared server through Qt's QPSQL driver, open for one call and closed
// after it: a Qt SQL connection belongs to the thread that opened it, and the fleet's lanes each
// ask from their own thread; a fresh connection also finds a restarted server without more ado.
#include "message/result.h"
#include "shared_store/server_address.h"

#include <QSqlDatabase>
#include <QString>

namespace xiema {

class ServerConnection {
public:
    ServerConnection(const ServerAddress &address, const QString &password);
    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    // A one-line reason naming the server (never its password) when it cannot be reached.
    Result<void, QString> open();
    QSqlDatabase &database() { return db_; }

private:
    QString name_;
    QSqlDatabase db_;
};

// The QPSQL connect options of every connection to the server: TLS always, the password only
// inside SCRAM with channel binding, the certificate checked against [records] ca_file= when one
// is named; and a server that stops answering (its network unplugged, a lock never granted) fails
// a call within seconds instead of holding a lane, the records' mutex or the window until TCP
// gives up.
QString ServerConnectOptions(const ServerAddress &address);

// A Qt SQL connection set up for the server: address, password and the options above.
void SetUpServerDatabase(QSqlDatabase &db, const ServerAddress &address, const QString &password);

// The cause of a driver's or libpq's error in the operator's words (with what to set up, where
// the server's setup is at fault); empty for an error not known here.
QString ServerCause(const QString &driverText);
// The causes of a connection that went: the server stopped (or restarting), or the link lost.
QString ServerStoppedText();
QString ConnectionLostText();
// What the operator is told of a driver's or libpq's error, the one place their texts become
// the operator's: a server that went or cannot be reached by its cause alone (libpq's notices
// never shown); a setup's fault by its cause, then libpq's words; else the server's error on one
// line.
QString ServerTroubleText(const QString &driverText);

// A failed statement's error on one line, naming the server: what ServerTroubleText tells.
QString ServerErrorText(const QString &where, const QString &driverText);

} // namespace xiema
