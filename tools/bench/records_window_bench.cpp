// xiema-bench-records-window: how long the records window takes to show its first rows over a
// SQLite store of a million records, opened and then searched, filtered, sorted and scrolled as
// an operator would. Prints a Markdown table (xiema-bench --records-window runs it).
#include "support/window_controls.h"
#include "ui/prompter.h"
#include "ui/records_model.h"
#include "ui/records_window.h"
#include "records/sql_record_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <functional>
#include <sys/resource.h>

using namespace xiema;

namespace {

// Shared by the helpers below. Each table row is flushed as it is printed, so progress shows while
// slow steps run; the closing line goes out when the stream is destroyed at exit.
QTextStream out(stdout);

// The records as a store holds them after years of a dealer's work: one a minute from the newest
// back, ten operations, accounts and IDs spread so that searches find a handful, one in twenty failed.
// Written in one transaction straight into the store's file: a record at a time, each on the disk
// before the next, would take hours.
Result<void, QString> FillStore(const QString &file, qint64 records)
{
    {
        // The file is new, so the records table that the INSERT below needs has to come from this
        // open. The inner scope destroys the store before the second connection starts writing.
        auto store = SqlRecordStore::Sqlite(file);
        if (auto opened = store->open(); !opened)
            return opened;
    }
    // Kept outside the connection's lifetime: the text is gathered while the query and database
    // still exist, and returned after both are gone.
    QString error;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(file);
    bool ok = db.open();
    if (ok) {
        QSqlQuery q(db);
        const qint64 newest = QDateTime::currentDateTimeUtc().addSecs(-60).toMSecsSinceEpoch();
        ok = q.exec(QStringLiteral("PRAGMA synchronous = OFF")) && db.transaction();
        // n counts k from 0 to records - 1, k being the record's age in minutes before the newest;
        // the seed row comes untested, so a count of 0 still gives one record. For k = 7 the row
        // is acct055433 (7 * 7919), ID 0733103 (7 * 104729), a failed backup. Both multipliers
        // share no factor with their modulus, so in a million records each account occurs five
        // times and each ID once.
        q.prepare(QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < ?) "
            "INSERT INTO records (time_ms, bench, operator_name, port, operation, source, account, terminal_id, ip, "
            "phone_switch, apn_name, gps_address, gps_port, terminal_phone, password_written, done, message, "
            "failing_part, port_cause, job, row_key, uid) "
            "SELECT ? - k * 60000, 'bench-' || (k % 3), 'dealer', 'ttyUSB' || (k % 4), "
            "CASE k % 10 WHEN 0 THEN 'write-main' WHEN 1 THEN 'read-main' WHEN 2 THEN 'change-password' "
            "WHEN 3 THEN 'write-apn' WHEN 4 THEN 'read-apn' WHEN 5 THEN 'write-gps' WHEN 6 THEN 'read-gps' "
            "WHEN 7 THEN 'backup' WHEN 8 THEN 'restore' ELSE 'fleet' END, "
            "CASE k % 3 WHEN 0 THEN 'window' WHEN 1 THEN 'cli' ELSE 'fleet' END, "
            "printf('acct%06d', (k * 7919) % 200000), printf('%07d', (k * 104729) % 1000000), "
            "'10.' || (k % 250) || '.' || ((k / 250) % 250) || '.' || (k % 7), "
            "CASE k % 2 WHEN 0 THEN 'on' ELSE 'off' END, 'cmnet', 'gps.example.cn', '9000', "
            "printf('138%08d', k), k % 2, CASE WHEN k % 20 = 7 THEN 0 ELSE 1 END, "
            "CASE WHEN k % 20 = 7 THEN '写入失败!' ELSE '' END, CASE WHEN k % 20 = 7 THEN 'main' ELSE '' END, '', "
            "CASE k % 10 WHEN 9 THEN 'order-' || (k / 1000) ELSE '' END, "
            "CASE k % 10 WHEN 9 THEN printf('%d', k) ELSE '' END, lower(hex(randomblob(16))) FROM n"));
        // Bound by position: the first placeholder is the limit in the recursion, the second the
        // newest time in the SELECT.
        q.addBindValue(records);
        q.addBindValue(newest);
        ok = ok && q.exec() && db.commit();
        if (!ok)
            error = q.lastError().text() + db.lastError().text();
        q.finish();
        db.close();
    } else {
        error = db.lastError().text();
    }
    // Qt wants no query or handle left on a connection when it is removed. The query ended with
    // its block, and this assignment lets go of the last handle.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    if (!ok)
        return Failure{error};
    return {};
}

long PeakRssKb()
{
    // On Linux ru_maxrss is in KiB and is the highest value since the process began, so filling
    // the store counts towards it too.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Until the window has painted what a change asked for: its events handled, the first row fetched.
void Settle(RecordsWindow &w)
{
    // Handling events can post new ones, such as a layout or a model update, hence more than one
    // pass.
    for (int k = 0; k < 3; ++k)
        QApplication::processEvents();
    // repaint() paints at once where update() would only queue it, so the painting falls inside
    // the time measured.
    Controls(w).recordsTable->viewport()->repaint();
}

QString FirstAccount(RecordsWindow &w)
{
    const RecordsModel &m = *Controls(w).recordsModel;
    return m.rowCount() ? m.data(m.index(0, RecordsModel::AccountColumn)).toString() : QStringLiteral("(none)");
}

// Each step of the operator's, timed until the window has painted what it asked for.
struct StepTimer {
    // Both are references to main's locals, which must outlive this struct. The clock is shared so
    // that main can start it before the window exists.
    RecordsWindow &w;
    QElapsedTimer &clock;

    void row(const QString &step) const
    {
        // Reads the clock without restarting it, so it can also close a timing begun elsewhere.
        // The operands run left to right: fetching the first account is part of the milliseconds
        // shown.
        out << "| " << step << " | " << Controls(w).recordsModel->total() << " | " << FirstAccount(w) << " | "
            << QString::number(double(clock.nsecsElapsed()) / 1e6, 'f', 0) << " |\n";
        out.flush();
    }

    void step(const QString &name, const std::function<void()> &change) const
    {
        clock.restart();
        change();
        Settle(w);
        row(name);
    }

    // The records the change leaves, exported to the file; only the writing is timed.
    void exportStep(const QString &name, const QString &file, const std::function<void()> &change) const
    {
        // The filter's own query and painting are finished before the clock restarts.
        change();
        Settle(w);
        clock.restart();
        const bool written = w.exportTo(file);
        // The third cell holds the file's size here instead of an account; 52428800 bytes print as
        // 50.0 MiB.
        out << "| " << name << " | " << Controls(w).recordsModel->total() << " | "
            << (written ? QString::number(double(QFileInfo(file).size()) / 1048576.0, 'f', 1)
                              + QStringLiteral(" MiB written")
                        : QStringLiteral("failed"))
            << " | " << QString::number(double(clock.nsecsElapsed()) / 1e6, 'f', 0) << " |\n";
        out.flush();
    }
};

void SearchAndFilterSteps(const StepTimer &steps)
{
    // The steps build on each other: each starts from the filters the one before left, so moving
    // one changes what the later ones measure.
    RecordsWindow &w = steps.w;
    steps.step(QStringLiteral("search an account"), [&] {
        Controls(w).searchEdit->setText(QStringLiteral("acct174037"));
        w.refresh();
    });
    steps.step(QStringLiteral("search a terminal ID"), [&] {
        Controls(w).searchEdit->setText(QStringLiteral("0104729"));
        w.refresh();
    });
    steps.step(QStringLiteral("clear the search"), [&] {
        Controls(w).searchEdit->clear();
        w.refresh();
    });
    steps.step(QStringLiteral("last 30 days"), [&] {
        // Both ends count, so 29 days back plus today makes 30. The dates are set before the box
        // is ticked, so ticking it applies the finished range.
        Controls(w).fromDateEdit->setDate(QDate::currentDate().addDays(-29));
        Controls(w).toDateEdit->setDate(QDate::currentDate());
        Controls(w).dateCheck->setChecked(true);
    });
    steps.step(QStringLiteral("failed only (30 days)"), [&] { Controls(w).outcomeBox->setCurrentIndex(2); });
    // The outcome filter stays on; with a million records 50000 of them failed, one in twenty.
    steps.step(QStringLiteral("all dates, failed only"), [&] { Controls(w).dateCheck->setChecked(false); });
    steps.step(QStringLiteral("APN writes only"), [&] {
        // Two controls change within one timed step, so the figure covers the window's response to
        // both. findData matches the stored operation value, not the label shown.
        Controls(w).outcomeBox->setCurrentIndex(0);
        Controls(w).operationBox->setCurrentIndex(
            Controls(w).operationBox->findData(QString::fromLatin1(recordop::WriteApn)));
    });
}

void SortAndScrollSteps(const StepTimer &steps)
{
    RecordsWindow &w = steps.w;
    steps.step(QStringLiteral("all operations, sorted by account"), [&] {
        // Lifting the operation filter is timed together with the first sort; the sorts after it
        // run over all records.
        Controls(w).operationBox->setCurrentIndex(0);
        Controls(w).recordsTable->sortByColumn(RecordsModel::AccountColumn, Qt::AscendingOrder);
    });
    steps.step(QStringLiteral("sorted by IP"),
               [&] { Controls(w).recordsTable->sortByColumn(RecordsModel::IpColumn, Qt::AscendingOrder); });
    steps.step(QStringLiteral("sorted by operation (no index)"),
               [&] { Controls(w).recordsTable->sortByColumn(RecordsModel::OperationColumn, Qt::AscendingOrder); });
    steps.step(QStringLiteral("newest first again"),
               [&] { Controls(w).recordsTable->sortByColumn(RecordsModel::TimeColumn, Qt::DescendingOrder); });
    // Scrolls the full list, newest first again. The first-row column still shows row 0, not the
    // row scrolled to.
    steps.step(QStringLiteral("scroll to the last row"), [&] { Controls(w).recordsTable->scrollToBottom(); });
}

void PrintHeading(qint64 records, double fillSeconds, const QString &file)
{
    out << "Machine: " << QSysInfo::prettyProductName() << ", " << QSysInfo::currentCpuArchitecture() << ", "
        << QThread::idealThreadCount() << " cores\n\n";
    out << "Records window over " << records << " records in SQLite (filled in " << QString::number(fillSeconds, 'f', 1)
        << " s, " << QString::number(double(QFileInfo(file).size()) / 1048576.0, 'f', 0) << " MiB):\n\n";
    // The four columns here must match the cells that row() and exportStep() print.
    out << "| step | rows found | first row | ms |\n|---|---:|---|---:|\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin;
    // no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 records = 1000000;
    if (argc > 1)
        records = QString::fromLocal8Bit(argv[1]).toLongLong();
    // Declared before the store and the window, so it is destroyed after them and removes the
    // files once nothing uses them.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("records.sqlite"));
    QElapsedTimer fillClock;
    fillClock.start();
    if (const auto filled = FillStore(file, records); !filled) {
        QTextStream(stderr) << "xiema-bench-records-window: the store could not be filled: " << filled.why() << "\n";
        return 1;
    }
    PrintHeading(records, double(fillClock.elapsed()) / 1000.0, file);

    // The window gets a bare pointer to this store, so the store has to be declared first and
    // outlive it.
    auto store = SqlRecordStore::Sqlite(file);
    QElapsedTimer clock;
    clock.start();
    ui::Prompter prompter;
    RecordsWindow w(store.get(), prompter);
    w.resize(1000, 640);
    w.show();
    Settle(w);
    const StepTimer steps{w, clock};
    // Uses row() and not step(): the clock has run since before the window was constructed, so
    // this covers building, showing and first painting it.
    steps.row(QStringLiteral("open the window, newest first"));
    SearchAndFilterSteps(steps);
    SortAndScrollSteps(steps);
    // Set before the exports: a message box raised by one would otherwise wait for a click that
    // nobody can give offscreen.
    prompter.answerMessagesWith([](QWidget *, const QString &, ui::BoxKind) {});
    const QString exported = dir.filePath(QStringLiteral("export.csv"));
    // The dates set in the 30-day step are still in the editors, so ticking the box brings the
    // same range back.
    steps.exportStep(QStringLiteral("export the last 30 days"), exported, [&] { Controls(w).dateCheck->setChecked(true); });
    steps.exportStep(QStringLiteral("export everything"), exported, [&] { Controls(w).dateCheck->setChecked(false); });
    out << "\nPages fetched: " << Controls(w).recordsModel->pagesFetched() << " of " << RecordsModel::PageSize
        << " rows; peak memory " << QString::number(double(PeakRssKb()) / 1024.0, 'f', 1) << " MiB\n";
    return 0;
}
