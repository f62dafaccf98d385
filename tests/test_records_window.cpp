// The records window over real SQLite stores in a temporary folder: the main window's 记录, the
// search, dates, filters and sorting, paging over more records than a page, the export, a
// record's values, and a store that cannot be read.
#include "support/window_controls.h"
#include "gui_fixture.h"
#include "ui/prompter.h"
#include "support/radio_fixture.h"
#include "radio/radio_link.h"
#include "ui/record_dialog.h"
#include "ui/records_model.h"
#include "ui/record_texts.h"
#include "ui/records_window.h"
#include "radio/settings.h"
#include "records/sql_record_store.h"
#include "ui/window_placement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <ctime>

using namespace xiema;
using namespace xiema::test;

namespace {

QDateTime Utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
}

RadioRecord Record(const QString &account, const QString &terminalId, const QDateTime &time, const char *operation,
                   bool done)
{
    RadioRecord r;
    r.time = time;
    r.bench = QStringLiteral("柜台1");
    r.operatorName = QStringLiteral("dealer");
    r.port = QStringLiteral("ttyUSB0");
    r.operation = QString::fromLatin1(operation);
    r.source = QStringLiteral("window");
    r.account = account;
    r.terminalId = terminalId;
    r.done = done;
    if (!done) {
        r.message = QStringLiteral("写入失败!");
        r.failingPart = QStringLiteral("main");
    }
    return r;
}

// Five records over three local days (the tests run at UTC+8), newest last.
QList<RadioRecord> FiveRecords()
{
    QList<RadioRecord> out;
    RadioRecord a = Record("a", "1001", Utc(1, 1), recordop::WriteMain, true); // 12-01 09:00 local
    a.ip = "10.0.0.1";
    a.terminalPhone = "13800000001";
    a.phoneSwitch = "on";
    a.passwordWritten = true;
    RadioRecord b = Record("b", "1002", Utc(1, 15, 30), recordop::ReadMain, true); // 12-01 23:30 local
    b.ip = "10.0.0.2";
    RadioRecord c = Record("c", "1003", Utc(1, 16, 30), recordop::WriteApn, false); // 12-02 00:30 local
    c.apnName = "cmnet";
    c.passwordWritten = true;
    c.port = "ttyUSB1";
    RadioRecord d = Record("d", "1004", Utc(2, 10), recordop::FleetRadio, true); // 12-02 18:00 local
    d.ip = "10.0.0.4";
    d.source = "fleet";
    d.job = "order-7";
    d.row = "order-7.csv 第 12 行";
    d.bench = "柜台2";
    d.serial = "A1000012345601";
    RadioRecord e = Record("e", "1005", Utc(3, 2), recordop::WriteGps, false); // 12-03 10:00 local
    e.ip = "10.0.0.5";
    e.terminalPhone = "13900000005";
    e.gpsAddress = "gps.example.cn";
    e.gpsPort = "9000";
    return {a, b, c, d, e};
}

void Fill(RecordStore &store, QList<RadioRecord> records)
{
    for (RadioRecord &r : records) {
        if (const auto added = store.add(r); !added)
            qFatal("a record could not be stored: %s", qPrintable(added.why()));
    }
}

QStringList ShownColumn(const RecordsWindow &w, int column = RecordsModel::AccountColumn)
{
    QStringList out;
    const RecordsModel &m = *Controls(w).recordsModel;
    for (int row = 0; row < m.rowCount(); ++row)
        out << m.data(m.index(row, column)).toString();
    return out;
}

void ClickHeader(RecordsWindow &w, int column)
{
    QHeaderView *header = Controls(w).recordsTable->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Reads every record but fails its finds from the n-th on: a store that goes away while the
// window pages through it.
class FailingFinds : public RecordStore {
public:
    FailingFinds(RecordStore &store, int findsBeforeFailing) : store_(store), left_(findsBeforeFailing) {}
    QString where() const override { return store_.where(); }
    Result<void, QString> add(RadioRecord &record) override { return store_.add(record); }
    Result<qint64, QString> count(const RecordQuery &query) override { return store_.count(query); }
    Result<QList<RadioRecord>, QString> find(const RecordQuery &query, qint64 offset, int limit) override
    {
        if (left_-- <= 0)
            return Failure{QStringLiteral("disk I/O error")};
        return store_.find(query, offset, limit);
    }

private:
    RecordStore &store_;
    int left_;
};

// The windows' prompts answered by the test: messages kept, the file to save given.
struct Prompts {
    Prompts()
    {
        prompter.answerMessagesWith([this](QWidget *, const QString &text, ui::BoxKind) { messages << text; });
        prompter.answerFileDialogsWith(
            [this](QWidget *, ui::FileDialogKind, const QString &caption, const QString &start, const QString &) {
                asked << caption + u'|' + start;
                return nextFile;
            });
    }
    QTemporaryDir state;
    QStringList messages;
    QStringList asked;
    QString nextFile;
    ui::Prompter prompter{RememberedState(state.filePath("state.ini"))};
};

} // namespace

class RecordsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Local days differ from UTC days here: a record at 16:30 UTC is the next local day.
        qputenv("TZ", "CST-8");
        tzset();
        QVERIFY(dir_.isValid());
        small_ = SqlRecordStore::Sqlite(dir_.filePath("five.sqlite"));
        Fill(*small_, FiveRecords());
        // More records than a page: accounts acct-000 to acct-449, one in ten failed, added out of
        // account order so that only a sort by the store can put acct-000 first.
        large_ = SqlRecordStore::Sqlite(dir_.filePath("large.sqlite"));
        QList<RadioRecord> many;
        for (int k = 0; k < LargeCount; ++k) {
            const int n = (k * 7) % LargeCount;
            RadioRecord r = Record(QStringLiteral("acct-%1").arg(n, 3, 10, QChar('0')), QString::number(5000 + n),
                                   Utc(4, 0).addSecs(k), recordop::WriteMain, n % 10 != 0);
            r.ip = QStringLiteral("10.1.%1.%2").arg(n / 250).arg(n % 250);
            many << r;
        }
        // Values a spreadsheet would misread: a comma, a quote, a formula.
        many[2].apnName = "cm,net \"4G\"";
        many[1].account = "=1+2";
        Fill(*large_, many);
    }

    // ---- the main window's 记录 ----

    void theButtonOpensTheWindowOnTheMainWindowsStore()
    {
        QTemporaryDir folder;
        auto store = SqlRecordStore::Sqlite(folder.filePath("records.sqlite"));
        Fill(*store, FiveRecords());
        GuiFixture g;
        MainWindow &m = g.mainWindow();
        m.setRecordStore(store.get());
        m.show();
        QCOMPARE(Controls(m).recordsButton->text(), QString("记录"));
        const QRect r = Controls(m).recordsButton->geometry();
        QVERIFY(r.left() >= 512 && r.right() <= 713 && r.top() > Controls(m).restoreButton->geometry().bottom());
        QVERIFY(Controls(m).recordsButton->fontMetrics().horizontalAdvance(Controls(m).recordsButton->text())
                < r.width() - 8);
        QVERIFY(!m.recordsWindow());
        QTest::mouseClick(Controls(m).recordsButton, Qt::LeftButton);
        RecordsWindow *w = m.recordsWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QString("记录"));
        QCOMPARE(ShownColumn(*w), (QStringList{"e", "d", "c", "b", "a"}));
        QCOMPARE(Controls(*w).countLabel->text(), QString("共 5 条记录"));
        QVERIFY(Controls(*w).errorLabel->isHidden());

        // Opened again, it shows what was stored meanwhile (a record of now, so newest first).
        w->close();
        RadioRecord now = Record("f", "1006", QDateTime::currentDateTimeUtc(), recordop::ReadGps, true);
        const auto added = store->add(now);
        QVERIFY2(added, qPrintable(added.why()));
        QTest::mouseClick(Controls(m).recordsButton, Qt::LeftButton);
        QCOMPARE(m.recordsWindow(), w);
        QVERIFY(w->isVisible());
        QCOMPARE(ShownColumn(*w).first(), QString("f"));
        QCOMPARE(Controls(*w).countLabel->text(), QString("共 6 条记录"));
        // The window goes before the store the caller keeps.
        m.setRecordStore(nullptr);
        QVERIFY(!m.recordsWindow());
    }

    // A window the operator minimised, or left behind the main window, comes back to the front
    // restored; it first opens beside the main window, where its buttons stay in reach.
    void theButtonBringsTheWindowBackRestored()
    {
        QTemporaryDir folder;
        auto store = SqlRecordStore::Sqlite(folder.filePath("records.sqlite"));
        GuiFixture g;
        MainWindow &m = g.mainWindow();
        m.setRecordStore(store.get());
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QTest::mouseClick(Controls(m).recordsButton, Qt::LeftButton);
        RecordsWindow *w = m.recordsWindow();
        QVERIFY(w && w->isVisible());
        w->showMinimized();
        QTRY_VERIFY(w->isMinimized());
        QTest::mouseClick(Controls(m).recordsButton, Qt::LeftButton);
        QCOMPARE(m.recordsWindow(), w);
        QVERIFY(!w->isMinimized());
        QVERIFY(w->isVisible());
    }

    void theWindowOpensBesideTheMainWindow_data()
    {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("room on the right") << QRect(100, 150, 762, 554) << QRect(0, 0, 1920, 1040)
                                           << QRect(862, 150, 1058, 640);
        QTest::newRow("room on the left") << QRect(1100, 100, 762, 554) << QRect(0, 0, 1920, 1040)
                                          << QRect(0, 100, 1100, 640);
        QTest::newRow("narrowed on the right") << QRect(0, 0, 762, 554) << QRect(0, 0, 1700, 1000)
                                               << QRect(762, 0, 938, 640);
        QTest::newRow("kept on the screen's height") << QRect(0, 300, 762, 554) << QRect(0, 0, 1920, 768)
                                                      << QRect(762, 128, 1120, 640);
        QTest::newRow("mid-screen: below") << QRect(394, 131, 762, 554) << QRect(0, 0, 1920, 1080)
                                           << QRect(394, 685, 1120, 395);
        QTest::newRow("low on the screen: above") << QRect(394, 500, 762, 554) << QRect(0, 0, 1920, 1080)
                                                  << QRect(394, 0, 1120, 500);
        QTest::newRow("no room at all") << QRect(20, 0, 762, 554) << QRect(0, 0, 1024, 768) << QRect();
    }

    void theWindowOpensBesideTheMainWindow()
    {
        QFETCH(QRect, owner);
        QFETCH(QRect, screen);
        QFETCH(QRect, placed);
        const QRect got = ui::BesideWindow(owner, QSize(1120, 640), screen, QSize(900, 300));
        QCOMPARE(got, placed);
        if (!got.isEmpty()) {
            QVERIFY(!got.intersects(owner));
            QVERIFY(screen.contains(got));
        }
    }

    // A window that opens by itself is on the screen whole: shrunk where the screen is smaller.
    void aWindowOpensOnTheScreenWhole_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("fits: centred") << QSize(956, 759) << QRect(0, 0, 1920, 1040) << QRect(482, 140, 956, 759);
        QTest::newRow("a 1280x800 laptop") << QSize(1136, 679) << QRect(0, 0, 1280, 760)
                                           << QRect(72, 40, 1136, 679);
        QTest::newRow("scale 1.5 on 1920x1080") << QSize(956, 759) << QRect(0, 0, 1280, 693)
                                                << QRect(162, 0, 956, 693);
        QTest::newRow("a second screen") << QSize(956, 759) << QRect(1920, 0, 1024, 728)
                                         << QRect(1954, 0, 956, 728);
    }

    void aWindowOpensOnTheScreenWhole()
    {
        QFETCH(QSize, wanted);
        QFETCH(QRect, screen);
        QFETCH(QRect, placed);
        QCOMPARE(ui::OnScreen(wanted, screen), placed);
        QVERIFY(screen.contains(placed));
    }

    // The date boxes show the whole date, the calendar button beside it.
    void theDateBoxesShowTheWholeDate()
    {
        Prompts p;
        RecordsWindow w(small_.get(), p.prompter);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (QDateEdit *edit : {Controls(w).fromDateEdit, Controls(w).toDateEdit}) {
            QCOMPARE(edit->text(), edit->date().toString("yyyy-MM-dd"));
            QVERIFY2(edit->width() >= edit->fontMetrics().horizontalAdvance(edit->text()) + 32,
                     qPrintable(QString::number(edit->width())));
        }
    }

    // A port that was missing, pulled out or held is listed by the cause the operator was told,
    // never as "in use"; the record's window and export say it in Chinese.
    void portFailuresAreListedByTheirCause_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("listed");
        QTest::newRow("missing, told as in use by an older build")
            << "串口已经被使用!" << "missing" << "失败: 串口不存在";
        QTest::newRow("missing") << "串口不存在" << "missing" << "失败: 串口不存在";
        QTest::newRow("pulled out") << "串口设备已断开" << "lost" << "失败: 串口设备已断开";
        QTest::newRow("held by another program") << "串口已经被使用!" << "busy" << "失败: 串口被其他程序占用";
        QTest::newRow("not at the port") << "写入失败!" << "" << "失败: 写入失败!";
    }

    void portFailuresAreListedByTheirCause()
    {
        QFETCH(QString, message);
        QFETCH(QString, cause);
        QFETCH(QString, listed);
        QTemporaryDir folder;
        auto store = SqlRecordStore::Sqlite(folder.filePath("records.sqlite"));
        RadioRecord r = Record("p", "2001", Utc(1, 1), recordop::WriteMain, false);
        r.message = message;
        r.portCause = cause;
        Fill(*store, {r});
        Prompts p;
        RecordsWindow w(store.get(), p.prompter);
        QCOMPARE(Controls(w).recordsModel->rowCount(), 1);
        QCOMPARE(Controls(w).recordsModel->index(0, RecordsModel::OutcomeColumn).data().toString(), listed);
        if (!cause.isEmpty())
            QCOMPARE(RecordDialog(r).value("端口原因"), listed.mid(4));
    }

    // ---- what the filters show ----

    void filters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QDate>("from"); // a null date: no date range
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("accounts");
        const QDate none;
        const auto day = [](int d) { return QDate(2026, 12, d); };
        const QString all = "全部结果";
        const QString any = "全部操作";
        QTest::newRow("everything") << "" << none << none << all << any << QStringList{"e", "d", "c", "b", "a"};
        QTest::newRow("account") << "c" << none << none << all << any << QStringList{"c"};
        QTest::newRow("terminal ID") << "1004" << none << none << all << any << QStringList{"d"};
        QTest::newRow("terminal phone") << "13900000005" << none << none << all << any << QStringList{"e"};
        QTest::newRow("IP") << "10.0.0.2" << none << none << all << any << QStringList{"b"};
        QTest::newRow("blanks around the search") << " 1001 " << none << none << all << any << QStringList{"a"};
        QTest::newRow("nothing found") << "9999" << none << none << all << any << QStringList{};
        QTest::newRow("done") << "" << day(1) << day(3) << "成功" << any << QStringList{"d", "b", "a"};
        QTest::newRow("failed") << "" << none << none << "失败" << any << QStringList{"e", "c"};
        QTest::newRow("APN write") << "" << none << none << all << "写APN" << QStringList{"c"};
        QTest::newRow("fleet radio") << "" << none << none << all << "批量写码" << QStringList{"d"};
        // Local days: c at 16:30 UTC on the 1st is 00:30 on the 2nd here, b at 15:30 UTC is 23:30 on the 1st.
        QTest::newRow("one local day") << "" << day(2) << day(2) << all << any << QStringList{"d", "c"};
        QTest::newRow("the first day") << "" << day(1) << day(1) << all << any << QStringList{"b", "a"};
        QTest::newRow("dates the wrong way round") << "" << day(3) << day(2) << all << any
                                                   << QStringList{"e", "d", "c"};
        QTest::newRow("all at once") << "" << day(2) << day(3) << "失败" << "写GPS" << QStringList{"e"};
    }

    void filters()
    {
        QFETCH(QString, search);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, outcome);
        QFETCH(QString, operation);
        QFETCH(QStringList, accounts);
        Prompts p;
        RecordsWindow w(small_.get(), p.prompter);
        w.show();
        // The lists apply at once; the search and the dates after a pause in the typing.
        Controls(w).outcomeBox->setCurrentIndex(Controls(w).outcomeBox->findText(outcome));
        Controls(w).operationBox->setCurrentIndex(Controls(w).operationBox->findText(operation));
        QVERIFY(Controls(w).outcomeBox->currentIndex() >= 0 && Controls(w).operationBox->currentIndex() >= 0);
        Controls(w).searchEdit->setText(search);
        if (!from.isNull()) {
            Controls(w).dateCheck->setChecked(true);
            Controls(w).fromDateEdit->setDate(from);
            Controls(w).toDateEdit->setDate(to);
        }
        QVERIFY(Controls(w).fromDateEdit->isEnabled() == !from.isNull());
        QTRY_COMPARE_WITH_TIMEOUT(Controls(w).recordsModel->query().text, search.trimmed(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(Controls(w).recordsModel->query().since.isValid(), !from.isNull(), 5000);
        // Both ends: the range opens 30 days back, and when that is the first day asked for, only
        // the last day changes.
        if (!from.isNull()) {
            QTRY_COMPARE_WITH_TIMEOUT(Controls(w).recordsModel->query().since.toLocalTime().date(), std::min(from, to),
                                      5000);
            QTRY_COMPARE_WITH_TIMEOUT(Controls(w).recordsModel->query().until.toLocalTime().date(),
                                      std::max(from, to).addDays(1), 5000);
        }
        QCOMPARE(ShownColumn(w), accounts);
        QCOMPARE(Controls(w).countLabel->text(), QStringLiteral("共 %1 条记录").arg(accounts.size()));
        QVERIFY(p.messages.isEmpty());
    }

    // The radio's number: a column of its own, found by the search and by its own filter, which
    // takes a scan in any letter case.
    void aRadioIsFoundByItsNumber()
    {
        Prompts p;
        RecordsWindow w(small_.get(), p.prompter);
        w.show();
        QCOMPARE(Controls(w).recordsModel->headerData(RecordsModel::SerialColumn, Qt::Horizontal).toString(), QString("机身号"));
        QCOMPARE(ShownColumn(w, RecordsModel::SerialColumn).filter("A1000012345601").size(), 1);
        QTest::keyClicks(Controls(w).serialEdit, " a1000012345601");
        QTRY_COMPARE_WITH_TIMEOUT(ShownColumn(w), QStringList{"d"}, 5000);
        Controls(w).serialEdit->clear();
        QTRY_COMPARE_WITH_TIMEOUT(ShownColumn(w).size(), 5, 5000);
        Controls(w).searchEdit->setText("A1000012345601");
        QTRY_COMPARE_WITH_TIMEOUT(ShownColumn(w), QStringList{"d"}, 5000);
    }

    // 查验 reads the radio on the main window's port and compares it with the record of its number:
    // holds, differs (the field named), or no record.
    void checkComparesTheRadioWithItsRecord()
    {
        RadioFixture radio;
        const Session session{radio.port(), QStringLiteral("580937")};
        RadioLink link;
        PlainMainView write(session);
        write.fields.ip = {"10", "0", "0", "7"};
        write.fields.account = "held7";
        write.fields.password = "pw7";
        write.fields.phoneOn = true;
        QVERIFY(RunTransaction(link, MainWriteOperation(write, {})).ok());
        PlainMainView view(session);
        QVERIFY(RunTransaction(link, MainReadOperation(view, {})).ok());
        auto store = SqlRecordStore::Sqlite(dir_.filePath("check.sqlite"));
        RadioRecord written = Record("held", "1", QDateTime::currentDateTimeUtc().addSecs(-60), recordop::FleetRadio, true);
        written.account = view.read.account;
        written.ip = QStringList(view.read.ip.begin(), view.read.ip.end()).join(u'.');
        written.phoneSwitch = view.read.phoneOn.value_or(false) ? "on" : "off";
        written.serial = "A1000012345601";
        written.bench = "bench-7";
        written.job = "order-9";
        const auto added = store->add(written);
        QVERIFY2(added, qPrintable(added.why()));

        Prompts p;
        RecordsWindow w(store.get(), p.prompter);
        w.show();
        auto *checkButton = w.findChild<QPushButton *>("checkButton");
        QVERIFY(checkButton && !checkButton->isEnabled());
        w.setRadioSession([&session] { return std::optional<Session>(session); });
        QVERIFY(checkButton->isEnabled());
        Controls(w).serialEdit->setText("a1000012345601");
        QStringList lines = w.checkRadio();
        QVERIFY2(lines.join('\n').contains(QStringLiteral("对讲机保存的与记录一致")), qPrintable(lines.join('\n')));
        QVERIFY(lines.first().contains("bench-7") && lines.first().contains("order-9"));
        // The window speaks Chinese: the local time and the operation as its other texts name them.
        QVERIFY2(lines.first().contains(ui::LocalTimeText(written.time)) && lines.first().contains(QStringLiteral("批量写码")),
                 qPrintable(lines.first()));
        QVERIFY2(lines.filter(QRegularExpression("\\([a-z ]+\\)|\\bfleet\\b")).isEmpty(), qPrintable(lines.join('\n')));

        RadioRecord later = written;
        later.uid.clear();
        later.time = QDateTime::currentDateTimeUtc();
        later.account = "other";
        const auto added2 = store->add(later);
        QVERIFY2(added2, qPrintable(added2.why()));
        lines = w.checkRadio();
        QVERIFY2(lines.filter(QStringLiteral("账号")).filter(QStringLiteral("不一致")).size() == 1, qPrintable(lines.join('\n')));
        QVERIFY(lines.last().contains(QStringLiteral("与记录不同")));

        Controls(w).serialEdit->setText("A1000099999999");
        lines = w.checkRadio();
        QCOMPARE(lines, QStringList{QStringLiteral("没有这台对讲机的记录")});
        QCOMPARE(p.messages.size(), 3);
    }

    void theSearchWaitsForAPauseInTheTyping()
    {
        Prompts p;
        RecordsWindow w(small_.get(), p.prompter);
        w.show();
        QSignalSpy asked(Controls(w).recordsModel, &RecordsModel::totalChanged);
        QTest::keyClicks(Controls(w).searchEdit, "1003");
        // Still all records while the operator types; one search once the typing pauses.
        QCOMPARE(Controls(w).recordsModel->total(), 5);
        QCOMPARE(asked.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(ShownColumn(w), QStringList{"c"}, 5000);
        QTest::qWait(RecordsWindow::SearchPauseMs * 2);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(Controls(w).countLabel->text(), QString("共 1 条记录"));
    }

    // ---- sorting by the store ----

    void headersSortThroughTheStore_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<int>("sortedBy");
        QTest::addColumn<bool>("descending");
        QTest::newRow("newest first at the start") << QList<int>{} << QStringList{"e", "d", "c", "b", "a"}
                                                   << int(RecordColumn::Time) << true;
        QTest::newRow("account") << QList<int>{RecordsModel::AccountColumn} << QStringList{"a", "b", "c", "d", "e"}
                                 << int(RecordColumn::Account) << false;
        QTest::newRow("account, twice") << QList<int>{RecordsModel::AccountColumn, RecordsModel::AccountColumn}
                                        << QStringList{"e", "d", "c", "b", "a"} << int(RecordColumn::Account) << true;
        QTest::newRow("terminal ID") << QList<int>{RecordsModel::TerminalIdColumn}
                                     << QStringList{"a", "b", "c", "d", "e"} << int(RecordColumn::TerminalId) << false;
        // c holds no IP: an empty text sorts first.
        QTest::newRow("IP") << QList<int>{RecordsModel::IpColumn} << QStringList{"c", "a", "b", "d", "e"}
                            << int(RecordColumn::Ip) << false;
        // Failed first, each kind in the order stored.
        QTest::newRow("outcome") << QList<int>{RecordsModel::OutcomeColumn} << QStringList{"c", "e", "a", "b", "d"}
                                 << int(RecordColumn::Outcome) << false;
        QTest::newRow("port") << QList<int>{RecordsModel::PortColumn} << QStringList{"a", "b", "d", "e", "c"}
                              << int(RecordColumn::Port) << false;
        QTest::newRow("bench") << QList<int>{RecordsModel::BenchColumn} << QStringList{"a", "b", "c", "e", "d"}
                               << int(RecordColumn::Bench) << false;
        // Back to the time: newest first again, as a records list is read.
        QTest::newRow("time after another column")
            << QList<int>{RecordsModel::AccountColumn, RecordsModel::TimeColumn}
            << QStringList{"e", "d", "c", "b", "a"} << int(RecordColumn::Time) << true;
    }

    void headersSortThroughTheStore()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, accounts);
        QFETCH(int, sortedBy);
        QFETCH(bool, descending);
        Prompts p;
        RecordsWindow w(small_.get(), p.prompter);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int column : clicks)
            ClickHeader(w, column);
        QCOMPARE(ShownColumn(w), accounts);
        QCOMPARE(int(Controls(w).recordsModel->query().sortBy), sortedBy);
        QCOMPARE(Controls(w).recordsModel->query().descending, descending);
    }

    // ---- more records than a page ----

    void pagesAreFetchedAsTheyAreShown()
    {
        Prompts p;
        RecordsWindow w(large_.get(), p.prompter);
        w.resize(1000, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(Controls(w).recordsModel->rowCount(), LargeCount);
        QCOMPARE(Controls(w).countLabel->text(), QStringLiteral("共 %1 条记录").arg(LargeCount));
        QCoreApplication::processEvents();
        // The first screen costs one page, not every record.
        QCOMPARE(Controls(w).recordsModel->pagesFetched(), 1);
        // Sorted by the store, not within the page at hand: the smallest account of all comes first.
        ClickHeader(w, RecordsModel::AccountColumn);
        QCoreApplication::processEvents();
        QCOMPARE(
            Controls(w).recordsModel->data(Controls(w).recordsModel->index(0, RecordsModel::AccountColumn)).toString(),
            QString("=1+2"));
        QCOMPARE(
            Controls(w).recordsModel->data(Controls(w).recordsModel->index(1, RecordsModel::AccountColumn)).toString(),
            QString("acct-000"));
        // The last row, fetched when scrolled to, is the largest account; the pages between are not asked for.
        const int before = Controls(w).recordsModel->pagesFetched();
        Controls(w).recordsTable->scrollToBottom();
        QCoreApplication::processEvents();
        QCOMPARE(Controls(w)
                     .recordsModel->data(Controls(w).recordsModel->index(LargeCount - 1, RecordsModel::AccountColumn))
                     .toString(),
                 QString("acct-449"));
        QCOMPARE(Controls(w).recordsModel->pagesFetched(), before + 1);
        // Every row holds its own record, the page boundaries included.
        QStringList all = ShownColumn(w);
        QCOMPARE(all.size(), LargeCount);
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), LargeCount);
        QVERIFY(std::is_sorted(all.begin() + 1, all.end()));
    }

    // ---- the export ----

    void theExportHoldsEveryRecordShownWithABom()
    {
        Prompts p;
        RecordsWindow w(large_.get(), p.prompter);
        w.show();
        Controls(w).outcomeBox->setCurrentIndex(Controls(w).outcomeBox->findText("成功"));
        ClickHeader(w, RecordsModel::AccountColumn);
        QCoreApplication::processEvents();
        const qint64 shown = Controls(w).recordsModel->total();
        QCOMPARE(shown, LargeCount - LargeCount / 10);
        // Fewer rows fetched than the export must hold.
        QVERIFY(qint64(Controls(w).recordsModel->pagesFetched()) * RecordsModel::PageSize < shown);

        QTemporaryDir out;
        p.nextFile = out.filePath("导出.csv");
        QTest::mouseClick(Controls(w).exportButton, Qt::LeftButton);
        QCOMPARE(p.asked.size(), 1);
        QVERIFY2(p.asked.first().startsWith("导出记录|") && p.asked.first().endsWith("/记录.csv"),
                 qPrintable(p.asked.first()));
        QCOMPARE(p.messages, QStringList{QStringLiteral("已导出 %1 条记录到 \"%2\"。").arg(shown).arg(p.nextFile)});
        // The folder is remembered for the next file prompt.
        QCOMPARE(RememberedState(p.state.filePath("state.ini")).value("files/lastFolder"), out.path());

        QFile file(p.nextFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), shown + 1);
        QCOMPARE(lines.first(), QString("时间,操作,结果,失败信息,失败部分,端口原因,账号,终端ID,IP地址,电话,APN名称,"
                                        "GPS地址,GPS端口,终端电话,写入密码,工位,操作员,端口,来源,批次,行"));
        // In the order shown, failed ones left out, a formula kept as text, a comma and quotes quoted.
        QVERIFY2(lines[1].contains(",成功,") && lines[1].contains(",'=1+2,"), qPrintable(lines[1]));
        QVERIFY(lines[2].contains(",acct-001,5001,10.1.0.1,"));
        QVERIFY(lines.last().contains(",acct-449,"));
        QStringList accounts;
        for (qsizetype k = 2; k < lines.size(); ++k) {
            QVERIFY2(!lines[k].contains(",失败,"), qPrintable(lines[k]));
            accounts << lines[k].section(u',', 6, 6);
        }
        QVERIFY(std::is_sorted(accounts.begin(), accounts.end()));
        QCOMPARE(QSet<QString>(accounts.begin(), accounts.end()).size(), accounts.size());
        QVERIFY(bytes.contains(",\"cm,net \"\"4G\"\"\","));
    }

    // A record stored after the window looked, with an older time (merged from a spool, or
    // another bench's), stays out of the rows shown and of their export.
    void theExportHoldsTheRecordsShownWhateverArrivesMeanwhile()
    {
        QTemporaryDir folder;
        auto store = SqlRecordStore::Sqlite(folder.filePath("records.sqlite"));
        Fill(*store, FiveRecords());
        Prompts p;
        RecordsWindow w(store.get(), p.prompter);
        QCOMPARE(Controls(w).recordsModel->total(), 5);
        RadioRecord late = Record("late", "1009", Utc(1, 0), recordop::ReadGps, true);
        const auto added = store->add(late);
        QVERIFY2(added, qPrintable(added.why()));
        const QString path = folder.filePath("export.csv");
        QVERIFY(w.exportTo(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QCOMPARE(text.count("\r\n"), 1 + 5);
        QVERIFY(!text.contains(",late,"));
        QCOMPARE(ShownColumn(w), (QStringList{"e", "d", "c", "b", "a"}));
    }

    void anExportThatCannotBeWrittenSaysSo()
    {
        Prompts p;
        RecordsWindow w(small_.get(), p.prompter);
        QTemporaryDir out;
        p.nextFile = out.filePath("no-such-folder/记录.csv");
        QTest::mouseClick(Controls(w).exportButton, Qt::LeftButton);
        QCOMPARE(p.messages.size(), 1);
        QVERIFY2(p.messages.first().startsWith("无法写入文件"), qPrintable(p.messages.first()));
        // Cancelled: nothing written, nothing said.
        p.nextFile.clear();
        QTest::mouseClick(Controls(w).exportButton, Qt::LeftButton);
        QCOMPARE(p.messages.size(), 1);
    }

    void anExportCutShortByTheStoreLeavesNoFile()
    {
        Prompts p;
        FailingFinds failing(*large_, 0);
        RecordsWindow w(&failing, p.prompter); // never shown: the table has asked for no page
        QCOMPARE(Controls(w).recordsModel->total(), LargeCount);
        QTemporaryDir out;
        p.nextFile = out.filePath("记录.csv");
        QTest::mouseClick(Controls(w).exportButton, Qt::LeftButton);
        QCOMPARE(p.messages, QStringList{"读取记录时出错,没有导出: disk I/O error"});
        QVERIFY(!QFile::exists(p.nextFile));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // ---- a record's values ----

    // The delivery list's radios of a selection: the writes that were read back, never a read
    // or a failure; nothing selected is said so.
    void aSelectionMakesTheDeliveryList()
    {
        Prompts prompts;
        RecordsWindow w(small_.get(), prompts.prompter);
        w.refresh();
        QCOMPARE(Controls(w).recordsModel->rowCount(), 5);
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("handoverButton")), Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].contains(QStringLiteral("请先选择")), qPrintable(prompts.messages[0]));
        Controls(w).recordsTable->selectAll();
        QStringList accounts;
        for (const documents::HandoverRadio &radio : w.selectedRadios())
            accounts << radio.account + u'|' + radio.terminalId + u'|' + radio.phone;
        QCOMPARE(accounts, (QStringList{"d|1004|", "a|1001|13800000001"})); // newest first, as shown
        // The sheet's row, where the record names one (a batch's radio); a single write has none.
        QCOMPARE(w.selectedRadios()[0].row, 12);
        QCOMPARE(w.selectedRadios()[1].row, 0);
        Controls(w).recordsTable->selectRow(3); // b: a read
        QVERIFY(w.selectedRadios().isEmpty());
    }

    // Every value under its label, in the dialog's order, coded values in Chinese; a record that
    // holds nothing shows only the time, the operation and how it ended.
    void everyValueReadsUnderItsLabel()
    {
        RadioRecord r = Record("acc-9", "5081", Utc(1, 1), recordop::WriteGps, false);
        r.bench = QStringLiteral("柜台1");
        r.operatorName = QStringLiteral("dealer");
        r.port = QStringLiteral("ttyUSB3");
        r.source = QStringLiteral("cli");
        r.ip = QStringLiteral("10.1.2.3");
        r.phoneSwitch = QStringLiteral("off");
        r.apnName = QStringLiteral("cmnet");
        r.gpsAddress = QStringLiteral("gps.example.cn");
        r.gpsPort = QStringLiteral("9000");
        r.terminalPhone = QStringLiteral("13800000000");
        r.passwordWritten = true;
        r.message = QStringLiteral("串口已经被使用!");
        r.failingPart = QStringLiteral("gps");
        r.portCause = QStringLiteral("busy");
        r.job = QStringLiteral("order-7");
        r.row = QStringLiteral("第 5 行");
        r.serial = QStringLiteral("A1000012345601");
        const QList<std::pair<QString, QString>> want{
            {"时间", "2026-12-01 09:00:00"}, {"操作", "写GPS"},       {"结果", "失败"},
            {"失败信息", "串口已经被使用!"}, {"失败部分", "GPS设置"}, {"端口原因", "串口被其他程序占用"},
            {"账号", "acc-9"},               {"终端ID", "5081"},      {"IP地址", "10.1.2.3"},
            {"电话", "关"},                  {"APN名称", "cmnet"},    {"GPS地址", "gps.example.cn"},
            {"GPS端口", "9000"},             {"终端电话", "13800000000"}, {"写入密码", "是"},
            {"工位", "柜台1"},               {"操作员", "dealer"},    {"端口", "ttyUSB3"},
            {"来源", "命令行"},              {"批次", "order-7"},     {"行", "第 5 行"},
        };
        QCOMPARE(RecordDialog::Values(r), want);
        QCOMPARE(RecordDialog(r).values(), want);

        RadioRecord nothing;
        nothing.done = true;
        const QList<std::pair<QString, QString>> bare{{"时间", ""}, {"操作", ""}, {"结果", "成功"}, {"写入密码", "否"}};
        QCOMPARE(RecordDialog(nothing).values(), bare);
    }

    void aDoubleClickShowsTheRecordsValues()
    {
        Prompts p;
        RecordsWindow w(small_.get(), p.prompter);
        Controls(w).searchEdit->setText("1003");
        w.refresh();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(Controls(w).recordsModel->rowCount(), 1);
        const QRect cell
            = Controls(w).recordsTable->visualRect(Controls(w).recordsModel->index(0, RecordsModel::AccountColumn));
        // As a mouse does it: a press and release, then the second press as a double-click.
        QTest::mouseClick(Controls(w).recordsTable->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(Controls(w).recordsTable->viewport(), Qt::LeftButton, {}, cell.center());
        RecordDialog *d = w.recordDialog();
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QCOMPARE(d->value("时间"), QString("2026-12-02 00:30:00")); // local time
        QCOMPARE(d->value("操作"), QString("写APN"));
        QCOMPARE(d->value("结果"), QString("失败"));
        QCOMPARE(d->value("失败信息"), QString("写入失败!"));
        QCOMPARE(d->value("失败部分"), QString("主设置"));
        // A message has lines of its own, wrapped, not a field that cuts it off.
        const auto *message = d->findChild<QPlainTextEdit *>();
        QVERIFY(message && message->isReadOnly());
        QCOMPARE(message->toPlainText(), QString("写入失败!"));
        QCOMPARE(d->value("账号"), QString("c"));
        QCOMPARE(d->value("终端ID"), QString("1003"));
        QCOMPARE(d->value("APN名称"), QString("cmnet"));
        QCOMPARE(d->value("写入密码"), QString("是"));
        QCOMPARE(d->value("端口"), QString("ttyUSB1"));
        QCOMPARE(d->value("工位"), QString("柜台1"));
        QCOMPARE(d->value("来源"), QString("主窗口"));
        // Only what the record holds: no empty GPS lines.
        QStringList labels;
        for (const auto &[label, text] : d->values())
            labels << label;
        QVERIFY(!labels.contains("GPS地址") && !labels.contains("IP地址"));
        // Read-only: every field.
        for (QLineEdit *field : d->findChildren<QLineEdit *>())
            QVERIFY(field->isReadOnly());
        d->close();
        QTRY_VERIFY(!w.recordDialog());
    }

    // ---- a store that cannot be read ----

    void aStoreThatCannotBeReadIsToldInTheWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown"); // a part of the message
        QTest::newRow("not a database") << "garbage" << "无法读取记录 (";
        QTest::newRow("folder cannot be made") << "under a file" << "无法读取记录 (";
        QTest::newRow("no store given") << "none" << "没有记录库";
        QTest::newRow("fails while paging") << "failing finds" << "disk I/O error";
    }

    void aStoreThatCannotBeReadIsToldInTheWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        Prompts p;
        QTemporaryDir folder;
        std::unique_ptr<RecordStore> store;
        if (kind == "garbage") {
            QFile file(folder.filePath("records.sqlite"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, 'x'));
            file.close();
            store = SqlRecordStore::Sqlite(file.fileName());
        } else if (kind == "under a file") {
            QFile blocker(folder.filePath("file"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            store = SqlRecordStore::Sqlite(folder.filePath("file/records.sqlite"));
        } else if (kind == "failing finds") {
            store = std::make_unique<FailingFinds>(*large_, 1);
        }
        RecordsWindow w(store.get(), p.prompter);
        w.resize(1000, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (kind == "failing finds") {
            // The first page shows; scrolling to the end asks for a page the store cannot give.
            QCOMPARE(Controls(w).recordsModel->rowCount(), LargeCount);
            QVERIFY(Controls(w).errorLabel->isHidden());
            Controls(w).recordsTable->scrollToBottom();
        }
        QTRY_VERIFY(Controls(w).errorLabel->isVisible());
        QVERIFY2(Controls(w).errorLabel->text().contains(shown), qPrintable(Controls(w).errorLabel->text()));
        if (store && kind != "failing finds")
            QVERIFY2(Controls(w).errorLabel->text().contains(store->where()),
                     qPrintable(Controls(w).errorLabel->text()));
        QVERIFY(!Controls(w).exportButton->isEnabled());
        if (kind != "failing finds") {
            QCOMPARE(Controls(w).recordsModel->rowCount(), 0);
            QVERIFY(Controls(w).countLabel->text().isEmpty());
        }
        // Typing a search asks again and fails again, calmly; no box was shown.
        Controls(w).searchEdit->setText("a");
        w.refresh();
        QVERIFY(Controls(w).errorLabel->isVisible() || kind == "failing finds");
        QVERIFY(p.messages.isEmpty());
    }

private:
    static constexpr int LargeCount = 450;
    QTemporaryDir dir_;
    std::unique_ptr<SqlRecordStore> small_, large_;
};

QTEST_MAIN(RecordsWindowTest)
#include "test_records_window.moc"
