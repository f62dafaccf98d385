/*
 * Lets an operator search, inspect, export and hand over a store's radio records, and compare a
 * connected radio with its record. Filter changes lead to refresh(), at once or through one shared
 * timer; it turns the controls into a query for the table model. The model answers by signal, and
 * those signals fill the error line and the count. Export repeats the model's own query page by
 * page, while the delivery list and the record dialog read single rows through the model. The
 * controls must be built before they are connected, and connected before the constructor's
 * refresh.
 */
#include "ui/records_window.h"

#include "sheets/csv_table.h"
#include "ui/form_style.h"
#include "ui/handover_dialog.h"
#include "ui/prompter.h"
#include "fleet/radio_check.h"
#include "radio/radio_link.h"
#include "ui/record_dialog.h"
#include "records/record_format.h"
#include "ui/record_texts.h"
#include "ui/records_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace xiema {

namespace {

const QString CsvFilter = QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)");
// Rows asked of the store at a time while exporting: each page makes the database step over the
// rows before it, so a million rows in small pages would cost far more than the rows themselves.
constexpr int ExportPage = 10000;

// The check as the window tells it: in Chinese, the time local and the operation named as the
// window's other texts name them (the command line's lines carry English and ISO times).
QStringList CheckTexts(const RadioCheck &check)
{
    // Without a record there is nothing to compare, so this single line is the whole answer; the
    // code below relies on the record being there.
    if (!check.record)
        return {QStringLiteral("没有这台对讲机的记录")};
    const RadioRecord &r = *check.record;
    // The four values go into one arg() call, which fills all places in a single pass, so a "%1"
    // inside a bench or port name is left as text.
    QString what = QStringLiteral("记录: %1 %2, %3 %4").arg(ui::LocalTimeText(r.time), ui::OperationText(r.operation), r.bench, r.port);
    // The row is told only together with its job; a record without a job shows neither.
    if (!r.job.isEmpty())
        what += QStringLiteral(", %1 %2").arg(r.job, r.row);
    if (!r.serial.isEmpty())
        what += QStringLiteral(", 机身号 %1").arg(r.serial);
    what += QStringLiteral(", ") + ui::OutcomeText(r);
    QStringList lines{what};
    // One line per field. A secret field gives the held value and the mark even when the two
    // differ, and its recorded value stays out of the text; any other field that differs shows
    // both, as in "写入 A, 现为 B — 不一致".
    for (const FieldCheck &f : check.fields) {
        const QString mark = f.same ? QStringLiteral("一致") : QStringLiteral("不一致");
        if (f.secret)
            lines << QStringLiteral("%1: %2 — %3").arg(f.name.zh, f.held, mark);
        else if (f.same)
            lines << QStringLiteral("%1: %2 — %3").arg(f.name.zh, f.recorded, mark);
        else
            lines << QStringLiteral("%1: 写入 %2, 现为 %3 — %4").arg(f.name.zh, f.recorded, f.held, mark);
    }
    // Any other verdict adds no closing line, so the field lines then stand without a conclusion.
    if (check.verdict == CheckVerdict::Holds)
        lines << QStringLiteral("对讲机保存的与记录一致");
    else if (check.verdict == CheckVerdict::Differs)
        lines << QStringLiteral("对讲机保存的与记录不同");
    return lines;
}

} // namespace

RecordsWindow::RecordsWindow(RecordStore *store, const ui::Prompter &prompter, QWidget *parent)
    : QWidget(parent, Qt::Window), store_(store), prompter_(prompter)
{
    setWindowTitle(QStringLiteral("记录"));
    // Set before the controls are made: they inherit this font, and the date fields' width and the
    // table's row height are measured from it while they are built.
    setFont(ui::SongTi(16));
    buildControls();
    ui::PaintWindowGreen(this);
    resize(1120, 640);
    // Needs the search timer and the model, both made in buildControls(), and the connections,
    // since the count is first written by the signal this sends.
    refresh();
}

void RecordsWindow::buildControls()
{
    auto *top = new QVBoxLayout(this);
    buildFilterBar(top);
    buildErrorLabel(top);
    buildRecordsTable(top);
    buildBottomBar(top);
    // serialEdit, checkButton and handoverButton are not in this list because they get their
    // object names where they are made.
    ui::NameControls({{searchEdit, "searchEdit"},
                      {dateCheck, "dateCheck"},
                      {fromDateEdit, "fromDateEdit"},
                      {toDateEdit, "toDateEdit"},
                      {outcomeBox, "outcomeBox"},
                      {operationBox, "operationBox"},
                      {refreshButton, "refreshButton"},
                      {exportButton, "exportButton"},
                      {recordsTable, "recordsTable"},
                      {countLabel, "countLabel"},
                      {errorLabel, "errorLabel"}});
    // Last, because filling a combo box already changes its current index: connected earlier, the
    // first item added would call refresh() before the timer and the model exist.
    connectControls();
}

void RecordsWindow::buildFilterBar(QVBoxLayout *top)
{
    auto *filterBar = new QHBoxLayout;
    filterBar->addWidget(new QLabel(QStringLiteral("查找:"), this));
    searchEdit = new QLineEdit(this);
    searchEdit->setPlaceholderText(QStringLiteral("账号、终端ID、电话、IP或机身号"));
    searchEdit->setClearButtonEnabled(true);
    searchEdit->setMinimumWidth(220);
    filterBar->addWidget(searchEdit, 1);
    serialEdit = new QLineEdit(this);
    serialEdit->setObjectName(QStringLiteral("serialEdit"));
    serialEdit->setPlaceholderText(QStringLiteral("机身号"));
    serialEdit->setClearButtonEnabled(true);
    serialEdit->setMinimumWidth(150);
    filterBar->addWidget(serialEdit);
    dateCheck = new QCheckBox(QStringLiteral("日期:"), this);
    filterBar->addWidget(dateCheck);
    // The range starts as the last 30 days and today, so on 31 March it runs from 1 March. It does
    // not narrow the query until the date box is checked.
    const QDate today = QDate::currentDate();
    fromDateEdit = new QDateEdit(today.addDays(-30), this);
    toDateEdit = new QDateEdit(today, this);
    for (QDateEdit *edit : {fromDateEdit, toDateEdit}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
        // The whole date, with room for the calendar button, whatever the platform's style allots.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("8888-88-88")) + 2 * 24);
    }
    filterBar->addWidget(fromDateEdit);
    filterBar->addWidget(new QLabel(QStringLiteral("至"), this));
    filterBar->addWidget(toDateEdit);
    outcomeBox = new QComboBox(this);
    // Carries no data, and filters() reads that as "no filter". The failure item's data is false,
    // which is still a valid value, so the two must be told apart by isValid() and not by
    // toBool().
    outcomeBox->addItem(QStringLiteral("全部结果"));
    outcomeBox->addItem(QStringLiteral("成功"), true);
    outcomeBox->addItem(QStringLiteral("失败"), false);
    filterBar->addWidget(outcomeBox);
    operationBox = new QComboBox(this);
    // Without data for the same reason; the other items carry the operation's stored name beside
    // the text shown.
    operationBox->addItem(QStringLiteral("全部操作"));
    for (const QString &operation : ui::RecordOperations())
        operationBox->addItem(ui::OperationText(operation), operation);
    filterBar->addWidget(operationBox);
    top->addLayout(filterBar);
}

void RecordsWindow::buildErrorLabel(QVBoxLayout *top)
{
    // Where the store could not be read; hidden while it can.
    errorLabel = new QLabel(this);
    errorLabel->setWordWrap(true);
    errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLabel->setStyleSheet(QStringLiteral("QLabel { color: #b00000; background: white; padding: 4px; }"));
    errorLabel->hide();
    top->addWidget(errorLabel);
}

void RecordsWindow::buildRecordsTable(QVBoxLayout *top)
{
    recordsModel = new RecordsModel(store_, this);
    recordsTable = new QTableView(this);
    // Must come before the column widths: a header without a model has no sections to size.
    recordsTable->setModel(recordsModel);
    recordsTable->verticalHeader()->hide();
    // Every row as high as the first: a million rows are never measured one by one.
    recordsTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    recordsTable->verticalHeader()->setDefaultSectionSize(recordsTable->fontMetrics().height() + 8);
    recordsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The last section is SerialColumn; it stretches over the width left, which is why it gets
    // none below.
    recordsTable->horizontalHeader()->setStretchLastSection(true);
    // Room for a failure's message in 结果; the port takes what is left.
    recordsTable->setColumnWidth(RecordsModel::TimeColumn, 165);
    recordsTable->setColumnWidth(RecordsModel::OperationColumn, 125);
    recordsTable->setColumnWidth(RecordsModel::AccountColumn, 135);
    recordsTable->setColumnWidth(RecordsModel::TerminalIdColumn, 90);
    recordsTable->setColumnWidth(RecordsModel::IpColumn, 130);
    recordsTable->setColumnWidth(RecordsModel::OutcomeColumn, 235);
    recordsTable->setColumnWidth(RecordsModel::BenchColumn, 95);
    recordsTable->setColumnWidth(RecordsModel::PortColumn, 110);
    recordsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows are needed by the delivery list too: selectedRows() returns only rows selected in
    // all their columns.
    recordsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows at once make a delivery list of them.
    recordsTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    recordsTable->setWordWrap(false);
    // Newest first until the operator clicks another header; each click asks the store again.
    recordsTable->horizontalHeader()->setSortIndicator(RecordsModel::TimeColumn, Qt::DescendingOrder);
    // Turning sorting on sorts at once by the header's indicator, so the indicator has to be set
    // first. Later filter changes keep the column chosen here or by a click, since the model's
    // setQuery() holds on to its own sort order.
    recordsTable->setSortingEnabled(true);
    top->addWidget(recordsTable, 1);
}

void RecordsWindow::buildBottomBar(QVBoxLayout *top)
{
    auto *bottomBar = new QHBoxLayout;
    countLabel = new QLabel(this);
    bottomBar->addWidget(countLabel, 1);
    refreshButton = new QPushButton(QStringLiteral("刷新"), this);
    exportButton = new QPushButton(QStringLiteral("导出"), this);
    checkButton = new QPushButton(QStringLiteral("查验"), this);
    checkButton->setObjectName(QStringLiteral("checkButton"));
    checkButton->setToolTip(QStringLiteral("读取主窗口端口上的对讲机, 与它的记录逐项比较"));
    // Stays so until setRadioSession() supplies a source and there is a store to look the record
    // up in.
    checkButton->setEnabled(false);
    bottomBar->addWidget(checkButton);
    bottomBar->addWidget(refreshButton);
    bottomBar->addWidget(exportButton);
    handoverButton = new QPushButton(QStringLiteral("交付清单/标签..."), this);
    handoverButton->setObjectName(QStringLiteral("handoverButton"));
    bottomBar->addWidget(handoverButton);
    top->addLayout(bottomBar);
}

void RecordsWindow::connectControls()
{
    // One timer serves both text fields and both dates. Each start() begins the pause anew: keys
    // typed at 0, 100 and 200 ms cause one question to the store, at 500 ms.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(SearchPauseMs);
    connect(searchTimer_, &QTimer::timeout, this, [this] { refresh(); });
    connect(searchEdit, &QLineEdit::textChanged, this, [this] { searchTimer_->start(); });
    connect(searchEdit, &QLineEdit::returnPressed, this, [this] { refresh(); });
    // A scanner types the number, then Enter.
    connect(serialEdit, &QLineEdit::textChanged, this, [this] { searchTimer_->start(); });
    connect(serialEdit, &QLineEdit::returnPressed, this, [this] { refresh(); });
    connect(dateCheck, &QCheckBox::toggled, this, [this](bool on) {
        fromDateEdit->setEnabled(on);
        toDateEdit->setEnabled(on);
        refresh();
    });
    // A date typed digit by digit changes at every digit: the store is asked once it pauses.
    for (QDateEdit *edit : {fromDateEdit, toDateEdit})
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            // With the date box off the dates are not part of the query, so changing them would
            // only fetch the same rows again.
            if (dateCheck->isChecked())
                searchTimer_->start();
        });
    for (QDateEdit *edit : {fromDateEdit, toDateEdit})
        connect(edit, &QDateEdit::editingFinished, this, [this] {
            // editingFinished also comes when the field merely loses focus. A running timer means
            // a change has not been asked for yet; otherwise the table is already up to date.
            if (searchTimer_->isActive())
                refresh();
        });
    connect(outcomeBox, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(operationBox, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(checkButton, &QPushButton::clicked, this, [this] { checkRadio(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportRecords(); });
    connect(handoverButton, &QPushButton::clicked, this, [this] { showHandover(); });
    connect(recordsTable, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        showRecord(index.row());
    });
    // The model may send this without a totalChanged, when a page fails to load while the table is
    // being painted; so showError() updates the count by itself.
    connect(recordsModel, &RecordsModel::errorChanged, this, [this](const QString &error) { showError(error); });
    connect(recordsModel, &RecordsModel::totalChanged, this, [this] { showCount(); });
}

void RecordsWindow::setRadioSession(std::function<std::optional<Session>()> session)
{
    radioSession_ = std::move(session);
    checkButton->setEnabled(radioSession_ && store_);
}

QStringList RecordsWindow::checkRadio()
{
    // The source is called at each check, so the port and password are those of this moment and
    // not of when the window was opened.
    const std::optional<Session> session = radioSession_ ? radioSession_() : std::nullopt;
    if (!session || session->port.isEmpty() || session->dealerPassword.isEmpty() || !store_) {
        prompter_.showMessage(this, QStringLiteral("请先在主窗口选择端口并填写经销商密码"));
        return {};
    }
    checkButton->setEnabled(false);
    RadioLink link;
    const auto check = CheckRadio(link, *session, *store_, serialEdit->text().trimmed(), {});
    checkButton->setEnabled(true);
    QStringList lines;
    // Three endings: the check itself failed, the radio could not be read and the link's own last
    // message tells why, or there is a result to lay out field by field.
    if (!check)
        lines << QStringLiteral("无法读取记录: %1").arg(check.why());
    else if (check->verdict == CheckVerdict::Unread && check->failedRead)
        lines << check->failedRead->lastMessage().zh;
    else
        lines = CheckTexts(*check);
    prompter_.showMessage(this, lines.join(u'\n'));
    return lines;
}

// Sets no sort order: the model ignores the one in the query it is given and keeps its own.
RecordQuery RecordsWindow::filters() const
{
    RecordQuery q;
    q.text = searchEdit->text().trimmed();
    // Upper case whatever was typed, so "ab12" is searched as "AB12".
    q.serial = serialEdit->text().trimmed().toUpper();
    if (dateCheck->isChecked()) {
        // Whole local days: from the start of the first to the start of the day after the last.
        QDate from = fromDateEdit->date();
        // Dates given in reverse are swapped instead of finding nothing.
        QDate to = toDateEdit->date();
        if (to < from)
            std::swap(from, to);
        // From 5 to 7 March on a UTC+8 PC this gives 4 March 16:00 UTC to 7 March 16:00 UTC, three
        // full local days. With both dates the same it covers that one day.
        q.since = from.startOfDay().toUTC();
        q.until = to.addDays(1).startOfDay().toUTC();
    }
    const QVariant outcome = outcomeBox->currentData();
    if (outcome.isValid())
        q.done = outcome.toBool();
    const QVariant operation = operationBox->currentData();
    if (operation.isValid())
        q.operations = {operation.toString()};
    return q;
}

void RecordsWindow::refresh()
{
    // Whatever was waiting is asked now, so the pending timeout must not ask the same again.
    searchTimer_->stop();
    // The model takes a new snapshot and resets, which also drops the rows selected in the table.
    recordsModel->setQuery(filters());
}

void RecordsWindow::showCount()
{
    // When counting failed, a "0" would read as an empty result, so the label stays blank. When
    // only a page failed, the total is still known and stays shown.
    if (recordsModel->failure() && recordsModel->total() == 0) {
        countLabel->clear();
        return;
    }
    countLabel->setText(QStringLiteral("共 %1 条记录").arg(QLocale(QLocale::Chinese).toString(recordsModel->total())));
}

void RecordsWindow::showError(const QString &error)
{
    if (error.isEmpty()) {
        errorLabel->hide();
        errorLabel->clear();
    } else {
        const QString where = store_ ? store_->where() : QString();
        errorLabel->setText(where.isEmpty() ? QStringLiteral("无法读取记录: %1").arg(error)
                                            : QStringLiteral("无法读取记录 (%1): %2").arg(where, error));
        errorLabel->show();
    }
    // exportTo() would refuse while the model reports a failure; the button follows the same
    // state.
    exportButton->setEnabled(error.isEmpty());
    showCount();
}

void RecordsWindow::showRecord(int row)
{
    // Fetches the row's page if it is not held. No record comes back for a row out of range or a
    // page that failed, and the model announces that failure itself.
    const std::optional<RadioRecord> record = recordsModel->record(row);
    if (!record)
        return;
    // One record dialog at a time: the former closes, and deletes itself, before the pointer moves
    // to the new one.
    if (recordDialog_)
        recordDialog_->close();
    recordDialog_ = new RecordDialog(*record, this);
    recordDialog_->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the dialog lives on the heap and goes away on closing;
    // recordDialog_ then turns null by itself.
    recordDialog_->open();
}

RecordDialog *RecordsWindow::recordDialog() const
{
    return recordDialog_.data();
}

void RecordsWindow::exportRecords()
{
    const QString path
        = prompter_.chooseFileToSave(this, QStringLiteral("导出记录"), QStringLiteral("记录.csv"), CsvFilter);
    if (!path.isEmpty())
        exportTo(path);
}

bool RecordsWindow::exportTo(const QString &path)
{
    if (!store_ || recordsModel->failure()) {
        prompter_.showMessage(this, QStringLiteral("记录无法读取,没有导出。"));
        return false;
    }
    // The rows the table shows, in its order, whether fetched yet or not.
    const RecordQuery query = recordsModel->query();
    // Counted for the same snapshot as the query, so records stored during the export change
    // neither the rows nor the end of the loop.
    const qint64 total = recordsModel->total();
    // Writes to a temporary file that takes the target's place only at commit(): after a failure
    // or a cancel, a file already there keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        prompter_.showMessage(this, QStringLiteral("无法写入文件 \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    QStringList header;
    // The labels come from an empty record passed through the same function as the rows, so
    // headings and cells line up only as long as Values() gives the same fields in the same order
    // for every record.
    for (const auto &[label, text] : RecordDialog::Values(RadioRecord{}))
        header << label;
    // The BOM lets a spreadsheet on a Chinese PC open the file as UTF-8 and not as GBK.
    file.write("\xEF\xBB\xBF" + CsvLine(header).toUtf8() + "\r\n");

    QProgressDialog progress(QStringLiteral("正在导出记录..."), QStringLiteral("取消"), 0, 1000, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    qint64 written = 0;
    // With 25000 records the pages start at 0, 10000 and 20000. With none, the loop is skipped and
    // the file holds the header alone.
    while (written < total) {
        const auto rows = store_->find(query, written, ExportPage);
        if (!rows) {
            file.cancelWriting();
            prompter_.showMessage(this, QStringLiteral("读取记录时出错,没有导出: %1").arg(rows.why()));
            return false;
        }
        QByteArray chunk;
        for (const RadioRecord &record : *rows) {
            QStringList cells;
            for (const auto &[label, text] : RecordDialog::Values(record))
                cells << SpreadsheetText(text);
            chunk += CsvLine(cells).toUtf8() + "\r\n";
        }
        file.write(chunk);
        written += rows->size();
        // A short page is the last one. This also ends the loop if the store returns no rows, when
        // written would stop growing.
        if (rows->size() < ExportPage)
            break;
        // In thousandths, so that a large count fits the bar's int: 10000 of 25000 gives 400. As
        // the dialog is modal, setValue() also handles waiting events, which is how a click on
        // cancel gets noticed.
        progress.setValue(int(written * 1000 / std::max<qint64>(total, 1)));
        if (progress.wasCanceled()) {
            file.cancelWriting();
            return false;
        }
    }
    // Leaving by a short page never brings the bar to 1000, so it is closed here, before any
    // message box opens.
    progress.reset();
    // Also catches the writes above whose results are not looked at: after a write error commit()
    // returns false and leaves the target as it was.
    if (!file.commit()) {
        prompter_.showMessage(this, QStringLiteral("无法写入文件 \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    // The path is filled in last, so a "%" in a file name cannot be mistaken for a place still to
    // fill.
    prompter_.showMessage(this, QStringLiteral("已导出 %1 条记录到 \"%2\"。").arg(written).arg(path));
    return true;
}

QList<documents::HandoverRadio> RecordsWindow::selectedRadios() const
{
    // A radio delivered is one whose account a write reached and read back; the newest record of
    // each radio stands for it.
    static const QStringList writes{recordop::WriteMain, recordop::FleetRadio, recordop::Restore};
    QList<int> rows;
    for (const QModelIndex &index : recordsTable->selectionModel()->selectedRows())
        rows << index.row();
    // The selection lists rows in the order they were picked; sorted, the delivery list follows
    // the table.
    std::sort(rows.begin(), rows.end());
    QList<documents::HandoverRadio> radios;
    QHash<QString, qsizetype> seen;
    for (int row : rows) {
        const std::optional<RadioRecord> record = recordsModel->record(row);
        if (!record || !record->done || record->account.isEmpty() || !writes.contains(record->operation))
            continue;
        documents::HandoverRadio radio;
        // A batch's record names its place in the sheet: "rows.csv 第 7 行".
        static const QRegularExpression sheetRow(QStringLiteral("第 (\\d+) 行$"));
        // "rows.csv 第 7 行" gives 7; a record whose place has another form leaves the row at its
        // default.
        if (const QRegularExpressionMatch m = sheetRow.match(record->row); m.hasMatch())
            radio.row = m.captured(1).toInt();
        radio.account = record->account;
        radio.phone = record->terminalPhone;
        radio.terminalId = record->terminalId;
        radio.serial = record->serial;
        radio.written = record->time;
        radio.writtenText = record->time.toString(Qt::ISODate);
        // The line break keeps the two parts apart: account "12" with ID "3" must not equal
        // account "1" with ID "23".
        const QString key = radio.account + u'\n' + radio.terminalId;
        if (const auto found = seen.constFind(key); found != seen.cend()) {
            // A newer record replaces the older in its place. Rows A 10:00, B 09:00, A 11:00 give
            // A of 11:00, then B; at equal times the first met stays.
            if (radios[*found].written < radio.written)
                radios[*found] = radio;
            continue;
        }
        // The size before appending is the index the radio is about to get, so this has to come
        // before the append. Entries are never removed, so the indexes stay right.
        seen.insert(key, radios.size());
        radios << radio;
    }
    return radios;
}

void RecordsWindow::showHandover()
{
    const QList<documents::HandoverRadio> radios = selectedRadios();
    if (radios.isEmpty()) {
        prompter_.showMessage(this, QStringLiteral("请先选择写入成功的记录 (可按住 Ctrl 或 Shift 选择多条)"));
        return;
    }
    // The selection's job when it has one (a report's name, or a shared job), else the day's records.
    QSet<QString> jobs;
    // Looks at every selected row, also those selectedRadios() left out. A record without a job
    // adds an empty name, so job "A" mixed with none counts as two and the dated name is used.
    for (const QModelIndex &index : recordsTable->selectionModel()->selectedRows())
        if (const auto record = recordsModel->record(index.row()))
            jobs.insert(record->job);
    QString order = QStringLiteral("写码记录 %1").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (jobs.size() == 1 && !jobs.begin()->isEmpty())
        order = jobs.begin()->endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? documents::OrderNameOfReport(*jobs.begin())
                                                                                   : *jobs.begin();
    // exec() returns only once the dialog is closed, so it can live on the stack beside the list
    // and the name it was given.
    HandoverDialog dialog(radios, order, prompter_, this);
    dialog.exec();
}

} // namespace xiema
