// What each program's main() reads: the variables and the settings files as users and the docs
// name them, each value where the libraries take it.
#include "configuration/read_configuration.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace xiema;

namespace {

const QList<QByteArray> Variables{"XIEMA_RECORDS_FILE", "XIEMA_RECORDS_SPOOL", "XIEMA_SHARED_ENDS",
                                  "XIEMA_STATE_FILE",   "XIEMA_MESSAGE_LOG",   "XIEMA_VIRTUAL_DIR",
                                  "XIEMA_NO_MACHINE_PORTS"};

// Sets the variables given, unsets the others of the program's, and puts them all back after.
auto Environment(const QHash<QByteArray, QString> &given)
{
    QHash<QByteArray, std::optional<QByteArray>> saved;
    for (const QByteArray &name : Variables) {
        saved.insert(name, qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                                        : std::nullopt);
        if (given.contains(name))
            qputenv(name.constData(), given.value(name).toLocal8Bit());
        else
            qunsetenv(name.constData());
    }
    return qScopeGuard([saved] {
        for (auto it = saved.begin(); it != saved.end(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    });
}

} // namespace

class ConfigurationTest : public QObject {
    Q_OBJECT
private slots:
    void eachVariableLandsWhereItIsTaken_data()
    {
        QTest::addColumn<QStringList>("set");      // NAME=value
        QTest::addColumn<QStringList>("expected"); // part=value
        QTest::newRow("the records' companions follow the records file")
            << QStringList{"XIEMA_RECORDS_FILE=/data/r.sqlite"}
            << QStringList{"records=/data/r.sqlite", "spool=/data/records-spool.jsonl",
                           "ends=/data/shared-ends.jsonl"};
        QTest::newRow("each named on its own")
            << QStringList{"XIEMA_RECORDS_FILE=/data/r.sqlite", "XIEMA_RECORDS_SPOOL=/spool/s.jsonl",
                           "XIEMA_SHARED_ENDS=/ends/e.jsonl", "XIEMA_STATE_FILE=/state/s.ini",
                           "XIEMA_MESSAGE_LOG=/log/m.txt", "XIEMA_VIRTUAL_DIR=/radios"}
            << QStringList{"records=/data/r.sqlite", "spool=/spool/s.jsonl", "ends=/ends/e.jsonl",
                           "state=/state/s.ini", "log=/log/m.txt", "virtual=/radios", "machine=yes"};
        QTest::newRow("machine ports left out") << QStringList{"XIEMA_NO_MACHINE_PORTS=1"}
                                                << QStringList{"machine=no", "log="};
    }
    void eachVariableLandsWhereItIsTaken()
    {
        QFETCH(QStringList, set);
        QFETCH(QStringList, expected);
        QHash<QByteArray, QString> given;
        for (const QString &pair : set)
            given.insert(pair.section(u'=', 0, 0).toLatin1(), pair.section(u'=', 1));
        const auto restore = Environment(given);
        const Configuration c = ReadConfiguration();
        const QHash<QString, QString> parts{{"records", c.records.file},
                                            {"spool", c.records.spool},
                                            {"ends", c.sharedEndsFile},
                                            {"state", c.remembered.file()},
                                            {"log", c.messageLog},
                                            {"virtual", c.ports.virtualFolder},
                                            {"machine", c.ports.machinePorts ? "yes" : "no"}};
        for (const QString &pair : expected) {
            const QString part = pair.section(u'=', 0, 0);
            QCOMPARE(QDir::fromNativeSeparators(parts.value(part)), pair.section(u'=', 1));
        }
    }

    // The user's xiema.ini before the shipped one, key by key; the server and the bench from it.
    void theUsersSettingsComeFirstKeyByKey()
    {
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath("xiema"));
        QFile ini(config.filePath("xiema/xiema.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[link]\nwaits=reply\n[records]\nbench=bench-9\ndatabase=postgresql://u@h/db\n"
                  "password_file=/pw\nca_file=/ca.pem\npassword=x\n");
        ini.close();
        const QByteArray home = qgetenv("XDG_CONFIG_HOME"), dirs = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", config.filePath("none").toLocal8Bit());
        const Configuration c = ReadConfiguration();
        qputenv("XDG_CONFIG_HOME", home);
        qputenv("XDG_CONFIG_DIRS", dirs);
        QCOMPARE(ConfiguredWaits(c.settings), WaitMode::Reply);          // the user's, over the shipped fixed
        QCOMPARE(DefaultDealerPassword(c.settings), QString("580937")); // only the shipped file has it
        QCOMPARE(c.bench, QString("bench-9"));
        QCOMPARE(c.server.database, QString("postgresql://u@h/db"));
        QCOMPARE(c.server.passwordFile, QString("/pw"));
        QCOMPARE(c.server.caFile, QString("/ca.pem"));
        QVERIFY(c.server.passwordGiven);
    }
};

QTEST_GUILESS_MAIN(ConfigurationTest)
#include "test_configuration.moc"
