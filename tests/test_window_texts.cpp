// Every text a dealer reads is Chinese: the windows' and dialogs' own texts, the boxes their
// operations show, the fleet lanes' states, and the files a dealer opens (the fleet report's
// message column and the records export). Latin words pass only as names the dealer typed, port
// names and paths, the acronyms the radio's settings go by, file patterns and units.
#include "support/window_controls.h"
#include "ui/apn_dialog.h"
#include "sheets/csv_table.h"
#include "ui/dealer_password_dialog.h"
#include "ui/fleet_window.h"
#include "ui/gps_dialog.h"
#include "gui_fixture.h"
#include "ui/record_dialog.h"
#include "records/record_keeper.h"
#include "ui/records_model.h"
#include "ui/records_window.h"
#include "records/sql_record_store.h"
#include "ui/translations.h"
#include "ui/window_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace xiema;
using namespace xiema::test;

namespace {

// What the radio's settings are called on the radio's own labels, file kinds, and units.
const QSet<QString> AllowedWords{"APN", "GPS", "IP", "ID", "CSV", "Excel", "CDMA", "csv", "xlsx", "xls",
                                 "ini", "json", "ms"};

// The texts' Latin words that are neither allowed nor names the test gave (ports, paths, hosts).
QStringList EnglishIn(QString text, const QStringList &names)
{
    // Longest first: a path holds the port's name.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : sorted) {
        if (!name.isEmpty())
            text.replace(name, QStringLiteral(" "));
    }
    // A button's accelerator, "关闭(&C)", is a key, not a word.
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)"));
    text.remove(accelerator);
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!AllowedWords.contains(w))
            found << w;
    }
    return found;
}

// Every text a widget and its children show: titles, labels, buttons, boxes, placeholders, tool
// tips, table headers and cells, list entries and the items of drop-down lists.
QStringList WidgetTexts(QWidget *top)
{
    QStringList texts;
    QList<QWidget *> all = top->findChildren<QWidget *>();
    all.prepend(top);
    for (QWidget *w : all) {
        if (w->isWindow())
            texts << w->windowTitle();
        texts << w->toolTip();
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << group->title();
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            texts << edit->placeholderText();
        if (auto *box = qobject_cast<QComboBox *>(w)) {
            for (int k = 0; k < box->count(); ++k)
                texts << box->itemText(k);
        }
        if (auto *view = qobject_cast<QTableView *>(w); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int c = 0; c < model->columnCount(); ++c) {
                texts << model->headerData(c, Qt::Horizontal).toString();
                for (int r = 0; r < std::min(model->rowCount(), 50); ++r)
                    texts << model->index(r, c).data().toString();
            }
        }
        if (auto *list = qobject_cast<QListWidget *>(w)) {
            for (int k = 0; k < list->count(); ++k)
                texts << list->item(k)->text();
        }
    }
    texts.removeAll(QString());
    return texts;
}

// The test's names: every Latin word in them belongs to the test, not to the program.
struct KnownNames {
    QStringList list;
    QStringList english(const QStringList &texts) const
    {
        QStringList found;
        for (const QString &text : texts) {
            const QStringList words = EnglishIn(text, list);
            if (!words.isEmpty())
                found << QStringLiteral("%1  <<%2>>").arg(text, words.join(u' '));
        }
        return found;
    }
};

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct TextFixture : GuiFixture {
    TextFixture()
    {
        // The windows record with the keeper of this test's records, made afresh.
        windows.reset();
        configuration.records = {dir.filePath("records.sqlite"), dir.filePath("records-spool.jsonl")};
        keeper = MakeRecordKeeper(configuration.records, configuration.server, configuration.bench);
        restart();
        prompter.answerFileDialogsWith([this](QWidget *, ui::FileDialogKind, const QString &, const QString &,
                                              const QString &) { return nextFile; });
        prompter.answerQuestionsWith([this](QWidget *, const QString &text) {
            questions << text;
            return true;
        });
        names.list = {dir.path(), QDir::toNativeSeparators(dir.path()), port(), portName(), state.path(),
                      QSysInfo::machineHostName(), configuration.bench, OperatorName(), QStringLiteral("ModemManager"),
                      QStringLiteral("xiema")};
    }
    ~TextFixture() { windows.reset(); }

    QString nextFile;
    QStringList questions;
    KnownNames names;
};

// Values the dealer types, free of Latin letters, so that any Latin word found is the program's.
void FillMain(MainWindow &m)
{
    const QStringList ip{"10", "0", "0", "1"};
    for (int k = 0; k < 4; ++k)
        Controls(m).ipEdits[k]->setText(ip[k]);
    Controls(m).accountEdit->setText("13800001");
    Controls(m).accountPasswordEdit->setText("123456");
}

} // namespace

class WindowTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt's own words (a dialog's 关闭) as the program has them.
    void initTestCase() { QVERIFY(ui::InstallChineseTranslations(*QCoreApplication::instance())); }

    // Texts written for the windows and the command line alike lose their English sentence in a
    // window, never a port, a time or a holder the operator needs.
    void bilingualTextsShowTheirChinese_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a lane's state") << "等待串口 (waiting for the port)" << "等待串口";
        QTest::newRow("a sentence before a value")
            << "无法连接共享任务服务器,不再领取 (the shared job's server cannot be reached: no row taken): 超时"
            << "无法连接共享任务服务器,不再领取: 超时";
        QTest::newRow("a port and a time stay")
            << "上次写入中断,请检查那台对讲机 (writing on ttyUSB5, 2026-12-16T10:00) (an earlier run ended while "
               "writing this row: check that radio)"
            << "上次写入中断,请检查那台对讲机 (writing on ttyUSB5, 2026-12-16T10:00)";
        QTest::newRow("a port's name") << "端口 (COM3)" << "端口 (COM3)";
        QTest::newRow("Chinese in parentheses") << "失败 (串口不存在)" << "失败 (串口不存在)";
    }

    void bilingualTextsShowTheirChinese()
    {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QCOMPARE(ui::ChineseOnly(given), shown);
    }

    // The main window, its three dialogs and the boxes of their operations: input problems, a
    // port that is not there, a write and a read, an erased radio, refused logins.
    void theMainWindowAndItsDialogsSpeakChinese()
    {
        TextFixture g;
        MainWindow &m = g.mainWindow();
        m.show();
        QStringList texts = WidgetTexts(&m);
        for (QWidget *d : std::initializer_list<QWidget *>{&g.windows->dealerPasswordDialog, &g.windows->apnDialog,
                                                          &g.windows->gpsDialog})
            texts << WidgetTexts(d);

        m.clearFields();
        m.writeSettings();                      // fields empty
        m.readSettings();                       // no dealer password
        Controls(m).dealerPasswordEdit->setText("580937");
        FillMain(m);
        m.writeSettings();                      // written
        m.readSettings();                       // read
        g.radio->Erase();
        m.readSettings();                       // an erased radio
        Controls(m).dealerPasswordEdit->setText("111111");
        m.readSettings();                       // refused login
        Controls(m).dealerPasswordEdit->setText("580937");

        ApnDialog &apn = g.windows->apnDialog;
        apn.writeSettings();                    // empty
        Controls(apn).nameEdit->setText("8");
        Controls(apn).passwordEdit->setText("9");
        apn.writeSettings();
        apn.readSettings();
        GpsDialog &gps = g.windows->gpsDialog;
        gps.writeSettings();                    // empty
        gps.readSettings();
        DealerPasswordDialog &dealer = g.windows->dealerPasswordDialog;
        dealer.changePassword();                // empty
        Controls(m).portBox->clear();
        Controls(dealer).oldPasswordEdit->setText("580937");
        Controls(dealer).newPasswordEdit->setText("123");
        dealer.changePassword();                // no port

        texts << g.texts();
        QVERIFY(g.shown.size() >= 12);
        const QStringList english = g.names.english(texts);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
    }

    // 备份 and 恢复: the file dialogs' kinds, a backup saved, and every kind of file that cannot
    // be restored.
    void backupAndRestoreSpeakChinese()
    {
        TextFixture g;
        MainWindow &m = g.mainWindow();
        Controls(m).dealerPasswordEdit->setText("580937");
        g.nextFile = g.dir.filePath("空白.json");
        m.backupRadio(); // a radio that holds nothing yet
        FillMain(m);
        m.writeSettings();
        g.nextFile = g.dir.filePath("备份.json");
        m.backupRadio();
        QVERIFY2(g.texts().last().startsWith(QString::fromUtf8("备份已保存到")), qPrintable(g.texts().last()));
        QFile saved(g.nextFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray good = saved.readAll();

        const QList<QByteArray> bad{
            "not json at all",
            R"({"format":"xiema-dump","version":1})",
            R"({"format":"xiema-dump","version":1,"main":{"ip":["1"]}})",
            R"({"format":"xiema-dump","version":1,"apn":{"name":1}})",
            R"({"format":"xiema-dump","version":1,"gps":{"address":"a"}})",
            R"({"format":"xiema-dump","version":1,"main":{"ip":["1","2","3","4"],"account":"1","accountPassword":"2","phone":"on","dealerPassword":"a-b-c-d-e-f-g"}})",
            R"({"format":"xiema-dump","version":1,"gps":{"address":"1.2.3.4","port":"99999999","phone":"1","id":"1"}})",
        };
        for (qsizetype k = 0; k < bad.size(); ++k) {
            g.nextFile = g.dir.filePath(QStringLiteral("坏%1.json").arg(k));
            WriteFile(g.nextFile, bad[k]);
            m.restoreRadio();
        }
        g.nextFile = g.dir.filePath("不存在.json");
        m.restoreRadio();
        g.nextFile = g.dir.filePath("备份.json");
        WriteFile(g.nextFile, good);
        m.restoreRadio();

        QCOMPARE(g.shown.size(), 3 + bad.size() + 2);
        QStringList texts = g.texts() + g.questions;
        // The file dialogs' kinds of file.
        texts << QStringLiteral("写码备份 (*.json)");
        const QStringList english = g.names.english(texts);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
        QVERIFY2(!g.texts().join(u'\n').contains("(the", Qt::CaseInsensitive), qPrintable(g.texts().join(u'\n')));
    }

    // The fleet window through two runs on a radio: the rows' states, every state its lane went
    // through and the words of each state, and the report's message column and name.
    void theFleetWindowItsLanesAndItsReportSpeakChinese()
    {
        TextFixture g;
        g.radio->Erase();
        MainWindow &m = g.mainWindow();
        m.show();
        QTest::mouseClick(Controls(m).fleetButton, Qt::LeftButton);
        FleetWindow &f = *m.fleetWindow();
        QStringList texts = WidgetTexts(&f);
        // Starting with nothing filled in says everything missing at once.
        f.startAll();
        Controls(f).dealerPasswordEdit->setText("580937");
        Controls(f).shared.mainGroup->setChecked(true);
        const QStringList ip{"10", "0", "0", "1"};
        for (int k = 0; k < 4; ++k)
            Controls(f).shared.ipEdits[k]->setText(ip[k]);
        Controls(f).shared.phoneOnButton->setChecked(true);
        const QString rows = g.dir.filePath("订单.csv");
        WriteFile(rows, "account,password\n13800001,123456\n13800002,123456\n");
        QVERIFY(f.loadCsvFrom(rows));
        f.setPortChosen(g.portName(), true);
        f.startAll();
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 30000);

        // Every state a lane went through, as the window wrote it.
        QStringList laneTexts;
        QObject::connect(f.run(), &FleetRun::laneChanged, &f, [&](int lane) {
            laneTexts << Controls(f).lanesTable->item(lane, FleetWindow::StateColumn)->text();
        });
        g.radio->Erase();
        f.startAll();
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 30000);
        for (LaneState state : {LaneState::Idle, LaneState::WaitingForRadio, LaneState::WaitingForScan, LaneState::Occupied, LaneState::Writing,
                                LaneState::Done, LaneState::Failed, LaneState::Stopped})
            laneTexts << FleetWindow::LaneStateText(state, QString());
        texts << laneTexts << WidgetTexts(&f) << g.texts() << g.questions;
        QVERIFY(laneTexts.size() > 7);

        // The report's messages: each line's last cell.
        QFile report(QDir::fromNativeSeparators(Controls(f).reportEdit->text()));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const SheetTable table = ParseCsv(report.readAll());
        QVERIFY(table.rows.size() >= 4);
        for (const SheetRow &line : table.rows)
            texts << line.cells.last().text;
        // The report's own name.
        texts << QFileInfo(Controls(f).reportEdit->text()).fileName();
        const QStringList english = g.names.english(texts);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
    }

    // The records window, a record's values (a fleet radio's and a port that was pulled out), and
    // the records export a dealer opens in a spreadsheet.
    void theRecordsAndTheirExportSpeakChinese()
    {
        TextFixture g;
        MainWindow &m = g.mainWindow();
        Controls(m).dealerPasswordEdit->setText("580937");
        FillMain(m);
        m.writeSettings();
        RadioRecord fleet;
        fleet.time = QDateTime::currentDateTimeUtc();
        fleet.bench = g.configuration.bench;
        fleet.operatorName = OperatorName();
        fleet.port = g.portName();
        fleet.operation = QString::fromLatin1(recordop::FleetRadio);
        fleet.source = QStringLiteral("fleet");
        fleet.account = QStringLiteral("13800009");
        fleet.phoneSwitch = QStringLiteral("off");
        fleet.message = QStringLiteral("串口设备已断开");
        fleet.failingPart = QStringLiteral("gps");
        fleet.portCause = QStringLiteral("lost");
        fleet.job = QStringLiteral("订单-报告");
        fleet.row = QStringLiteral("订单.csv 第 3 行");
        g.keeper->record(fleet);

        auto store = SqlRecordStore::Sqlite(g.dir.filePath("records.sqlite"));
        m.setRecordStore(store.get());
        m.show();
        QTest::mouseClick(Controls(m).recordsButton, Qt::LeftButton);
        RecordsWindow &w = *m.recordsWindow();
        QTRY_COMPARE(Controls(w).recordsModel->rowCount(), 2);
        QStringList texts = WidgetTexts(&w);
        for (int row = 0; row < 2; ++row) {
            const auto record = store->find({}, row, 1);
            QVERIFY(record && record->size() == 1);
            RecordDialog dialog(record->first());
            texts << WidgetTexts(&dialog);
        }
        const QString exported = g.dir.filePath("记录.csv");
        QVERIFY(w.exportTo(exported));
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const SheetTable table = ParseCsv(file.readAll());
        QCOMPARE(table.rows.size(), 2);
        for (const SheetCell &cell : table.header.cells)
            texts << cell.text;
        for (const SheetRow &row : table.rows) {
            for (const SheetCell &cell : row.cells)
                texts << cell.text;
        }
        texts << g.texts();
        const QStringList english = g.names.english(texts);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
    }
};

QTEST_MAIN(WindowTextsTest)
#include "test_window_texts.moc"
