// Qt SQL's SQLite driver as the release ships it, run under wine by the Windows smoke suite: the
// driver loads from the release's sqldrivers folder, and a database file in a folder with a Chinese
// name keeps Chinese text. Exit 1 when it does not.
//
//   sql_driver_check RELEASE_FOLDER DATABASE_FILE
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        out << "usage: sql_driver_check RELEASE_FOLDER DATABASE_FILE\n";
        return 2;
    }
    // The release's own plugins, and no others.
    QCoreApplication::setLibraryPaths({args[1]});
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        out << "FAIL no QSQLITE driver; drivers: " << QSqlDatabase::drivers().join(u' ') << '\n';
        return 1;
    }
    const QString text = QStringLiteral("张三01 写入成功");
    QString read;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(args[2]);
        if (!db.open()) {
            out << "FAIL cannot open " << args[2] << ": " << db.lastError().text() << '\n';
            return 1;
        }
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS texts (text TEXT)"));
        query.prepare(QStringLiteral("INSERT INTO texts VALUES (?)"));
        query.addBindValue(text);
        if (!query.exec() || !query.exec(QStringLiteral("SELECT text FROM texts")) || !query.next()) {
            out << "FAIL " << query.lastError().text() << '\n';
            return 1;
        }
        read = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    if (read != text) {
        out << "FAIL read back " << read << '\n';
        return 1;
    }
    out << "QSQLITE keeps Chinese text in " << args[2] << '\n';
    return 0;
}
