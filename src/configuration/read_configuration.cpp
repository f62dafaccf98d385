/*
 * Gathers what the programs are configured with into one Configuration, from environment
 * variables, settings files and the platform's standard folders. The settings files are merged
 * first, because the server settings and the bench name come from the merged values. The records
 * path is settled before the spool and the shared ends, whose defaults lie in its folder.
 */
#include "configuration/read_configuration.h"

#include "radio/shipped_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace xiema {

namespace {

QString VirtualFolder()
{
#ifdef Q_OS_WIN
    return {};
#else
    const QString overridden = qEnvironmentVariable("XIEMA_VIRTUAL_DIR");
    if (!overridden.isEmpty())
        return overridden;
    // Without a runtime folder (root on a console), a per-user folder in /tmp.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/xiema-radio");
    // The user's number keeps the folders of two users apart: user 1000 gets xiema-radio-1000.
    return QDir::tempPath() + QStringLiteral("/xiema-radio-%1").arg(::getuid());
#endif
}

QString Variable(const char *name, const QString &otherwise)
{
    const QString value = qEnvironmentVariable(name);
    // A variable that is set but empty counts as not set, so the default holds.
    return value.isEmpty() ? otherwise : value;
}

SettingsValues ReadSettings(const QStringList &files)
{
    QHash<QString, QString> values;
    for (const QString &file : files) {
        if (!QFileInfo::exists(file))
            continue;
        const QSettings settings(file, QSettings::IniFormat);
        const QStringList keys = settings.allKeys();
        for (const QString &key : keys) {
            // The first file that holds a key wins, so the files must come in order of precedence.
            // An empty value counts too: it hides a value for the same key in a later file.
            if (!values.contains(key))
                values.insert(key, settings.value(key).toString());
        }
    }
    return SettingsValues(std::move(values));
}

ServerSettings ServerFrom(const SettingsValues &settings)
{
    ServerSettings server;
    server.database = settings.value(QStringLiteral("records/database"));
    server.passwordFile = settings.value(QStringLiteral("records/password_file"));
    server.caFile = settings.value(QStringLiteral("records/ca_file"));
    // The server settings get only the fact that a password stands in the settings, not its text.
    server.passwordGiven = !settings.value(QStringLiteral("records/password")).isEmpty();
    return server;
}

} // namespace

QStringList SettingsFiles()
{
    QStringList files;
    files << QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, QStringLiteral("xiema/xiema.ini"));
    files << ShippedFileCandidates(QStringLiteral("xiema.ini"));
    return files;
}

PortListing ReadPortListing()
{
    // Here being set is enough: even an empty value turns the machine's ports off.
    return {VirtualFolder(), !qEnvironmentVariableIsSet("XIEMA_NO_MACHINE_PORTS")};
}

Configuration ReadConfiguration()
{
    Configuration c;
    c.settings = ReadSettings(SettingsFiles());
    c.remembered = RememberedState(Variable(
        "XIEMA_STATE_FILE",
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/xiema/state.ini")));
    c.records.file = Variable("XIEMA_RECORDS_FILE", QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                                        + QStringLiteral("/records.sqlite"));
    // Taken from the path in use, not from the default, so /data/r.sqlite puts the spool and the
    // shared ends in /data.
    const QString recordsFolder = QFileInfo(c.records.file).absolutePath();
    c.records.spool = Variable("XIEMA_RECORDS_SPOOL", recordsFolder + QStringLiteral("/records-spool.jsonl"));
    c.sharedEndsFile = Variable("XIEMA_SHARED_ENDS", recordsFolder + QStringLiteral("/shared-ends.jsonl"));
    c.ports = ReadPortListing();
    c.messageLog = qEnvironmentVariable("XIEMA_MESSAGE_LOG");
    c.server = ServerFrom(c.settings);
    c.bench = BenchName(c.settings);
    return c;
}

} // namespace xiema
