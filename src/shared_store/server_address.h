#pragma once
// Where the shared records server is: `[records] database=postgresql://user@host:port/db` in
// xiema.ini, its password from `[records] password_file=`, PGPASSFILE or ~/.pgpass (the last two
// read by libpq itself), never from the settings file in clear; the server's CA certificate from
// `[records] ca_file=`, against which the server is checked before any password is sent. Every
// connection is TLS whether or not a CA is named (see ServerConnectOptions).
#include "message/message.h"
#include "message/result.h"

#include <QString>
#include <optional>

namespace xiema {

struct ServerAddress {
    QString user;
    QString host;
    int port = 5432;
    QString database;
    QString passwordFile; // empty: libpq looks in PGPASSFILE or ~/.pgpass
    QString caFile;       // a PEM file; empty: TLS, the server's certificate not checked

    // For messages: postgresql://user@host:port/db, never a password.
    QString display() const;
};

// The address in the URL; why not, for a URL that is not one, or that holds a password.
Result<ServerAddress, QString> ParseServerUrl(const QString &url);

// What the settings files say of the server, as the program read them.
struct ServerSettings {
    QString database;     // [records] database=: its URL; empty: no server
    QString passwordFile; // [records] password_file=
    QString caFile;       // [records] ca_file=
    bool passwordGiven = false; // [records] password= holds something, which is refused
};

// The server the settings name; nothing (and no failure) when they name none.
Result<std::optional<ServerAddress>, QString> ConfiguredServer(const ServerSettings &settings);

// For the operator, once a run, when the server named is not checked against a CA certificate;
// empty when it is, or when no server is named.
Message UncheckedServerNotice(const ServerAddress &address);
// The notice for the server the settings name, the first time a process asks; empty after.
Message ServerNoticeOnce(const ServerSettings &settings);

// The first line of a password file; why not, when it cannot be read or other users could read it.
Result<QString, QString> ReadServerPassword(const QString &path);

} // namespace xiema
