/*
 * Lets an operator write a sheet of radios over several serial ports at once. Editing an input
 * does not touch the current run; it marks the window as changed, and the next start goes through
 * prepareRun, which keeps the run or checks the inputs and builds a new one. The run's signals
 * then come back through followRun to the rows, lanes and totals. While the run is busy,
 * lockWhileBusy disables its inputs, and closing the window first asks and then waits for the run
 * to finish.
 */
#include "ui/fleet_window.h"

#include "ui/field_input.h"
#include "fleet/fleet_holding.h"
#include "fleet/fleet_report.h"
#include "ui/form_style.h"
#include "ui/handover_dialog.h"
#include "ui/prompter.h"
#include "ui/order_progress.h"
#include "link/ports.h"
#include "records/record_keeper.h"
#include "fleet/run_preparation.h"
#include "radio/settings.h"
#include "ui/window_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace xiema {

namespace {

const QString ProfileFilter = QStringLiteral("配置文件 (*.ini);;所有文件 (*)");
const QString CsvFilter = QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)");
const QString SheetFilter = QStringLiteral("表格 (*.csv *.xlsx);;CSV 文件 (*.csv);;Excel 表格 (*.xlsx);;所有文件 (*)");

// Makes a cell that can be selected but not edited. The table takes ownership once the item is set
// in it.
QTableWidgetItem *Cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

const QString LaneStartText = QStringLiteral("开始");

} // namespace

FleetWindow::FleetWindow(RecordKeeper &records, const Configuration &configuration, const ui::Prompter &prompter,
                         QWidget *parent)
    : QWidget(parent, Qt::Window), records_(records), configuration_(configuration), prompter_(prompter)
{
    setWindowTitle(QStringLiteral("批量写码"));
    setFont(ui::SongTi(16));
    buildControls();
    bindKeys();
    ui::PaintWindowGreen(this);
    // The watcher's starting list is read before refreshPorts lists the ports again. A port that
    // appears between the two calls is then missing from the watcher's list, where a later change
    // can still be noticed, and not from the window's.
    QStringList listed;
    ListSerialPorts(listed);
    refreshPorts();
    watcher_ = new PortWatcher(listed, this);
    connect(watcher_, &PortWatcher::changed, this, [this] { refreshPorts(); });
    resize(940, 720);
}

FleetWindow::~FleetWindow() = default;

// The order of the calls is the order of the rows from top to bottom, and it also carries
// dependencies: the totals row needs the rows model, and connectControls needs the controls it
// connects, so it comes last.
void FleetWindow::buildControls()
{
    auto *top = new QVBoxLayout(this);
    buildLoginRow(top);
    shared = new SharedSettingsForm(prompter_, this);
    top->addWidget(shared);
    buildRowsArea(top);
    buildTotalsRow(top);
    buildReportRow(top);
    buildSharedJobRow(top);
    buildLanes(top);
    ui::NameControls({{dealerPasswordEdit, "dealerPasswordEdit"},
                      {loadProfileButton, "loadProfileButton"},
                      {saveProfileButton, "saveProfileButton"},
                      {loadCsvButton, "loadCsvButton"},
                      {reportButton, "reportButton"},
                      {csvLabel, "csvLabel"},
                      {notesLabel, "notesLabel"},
                      {totalsLabel, "totalsLabel"},
                      {planLabel, "planLabel"},
                      {heldRowsLabel, "heldRowsLabel"},
                      {releaseBar, "releaseBar"},
                      {heldRowBox, "heldRowBox"},
                      {releasePortBox, "releasePortBox"},
                      {releaseButton, "releaseButton"},
                      {reportEdit, "reportEdit"},
                      {sharedJobEdit, "sharedJobEdit"},
                      {rowsTable, "rowsTable"},
                      {portList, "portList"},
                      {lanesTable, "lanesTable"},
                      {startAllButton, "startAllButton"},
                      {stopButton, "stopButton"},
                      {automaticCheck, "automaticCheck"},
                      {fastCheck, "fastCheck"}});
    connectControls();
}

void FleetWindow::buildLoginRow(QVBoxLayout *top)
{
    auto *login = new QHBoxLayout;
    login->addWidget(new QLabel(QStringLiteral("经销商密码:"), this));
    dealerPasswordEdit = new QLineEdit(this);
    ui::MaskWithStars(dealerPasswordEdit);
    dealerPasswordEdit->setMaximumWidth(160);
    login->addWidget(dealerPasswordEdit);
    login->addStretch();
    loadProfileButton = new QPushButton(QStringLiteral("载入配置"), this);
    saveProfileButton = new QPushButton(QStringLiteral("保存配置"), this);
    login->addWidget(loadProfileButton);
    login->addWidget(saveProfileButton);
    top->addLayout(login);
}

void FleetWindow::buildRowsArea(QVBoxLayout *top)
{
    auto *rowsBar = new QHBoxLayout;
    loadCsvButton = new QPushButton(QStringLiteral("载入表格"), this);
    rowsBar->addWidget(loadCsvButton);
    csvLabel = new QLabel(this);
    rowsBar->addWidget(csvLabel, 1);
    top->addLayout(rowsBar);
    // The columns the plan leaves out, said once before any radio is written.
    notesLabel = new QLabel(this);
    notesLabel->setWordWrap(true);
    notesLabel->hide();
    top->addWidget(notesLabel);
    planLabel = new QLabel(this);
    planLabel->setWordWrap(true);
    planLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    planLabel->hide();
    top->addWidget(planLabel);

    rowsModel = new FleetRowsModel(this);
    rowsTable = new QTableView(this);
    rowsTable->setModel(rowsModel);
    rowsTable->verticalHeader()->hide();
    // Sized once by the header, not by every cell: a sheet may hold a hundred thousand rows.
    rowsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    rowsTable->horizontalHeader()->setStretchLastSection(true);
    rowsTable->setColumnWidth(FleetRowsModel::LineColumn, 60);
    rowsTable->setColumnWidth(FleetRowsModel::AccountColumn, 170);
    rowsTable->setColumnWidth(FleetRowsModel::PhoneColumn, 150);
    rowsTable->setColumnWidth(FleetRowsModel::IdColumn, 110);
    rowsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(rowsTable, 3);
}

void FleetWindow::buildTotalsRow(QVBoxLayout *top)
{
    totalsLabel = new QLabel(this);
    orderProgress = new OrderProgress(this);
    // Reads rowsModel and writes to both widgets made just above, so it cannot run earlier. With
    // no rows loaded the counts start at 0.
    showTotals();
    auto *totalsRow = new QHBoxLayout;
    totalsRow->addWidget(totalsLabel);
    totalsRow->addWidget(orderProgress, 1);
    top->addLayout(totalsRow);
}

void FleetWindow::buildReportRow(QVBoxLayout *top)
{
    auto *reportRow = new QHBoxLayout;
    reportRow->addWidget(new QLabel(QStringLiteral("报告文件:"), this));
    reportEdit = new QLineEdit(this);
    reportRow->addWidget(reportEdit, 1);
    reportButton = new QPushButton(QStringLiteral("更改..."), this);
    reportRow->addWidget(reportButton);
    handoverButton = new QPushButton(QStringLiteral("交付清单/标签..."), this);
    handoverButton->setObjectName(QStringLiteral("handoverButton"));
    reportRow->addWidget(handoverButton);
    top->addLayout(reportRow);
}

void FleetWindow::buildSharedJobRow(QVBoxLayout *top)
{
    auto *sharedRow = new QHBoxLayout;
    sharedRow->addWidget(new QLabel(QStringLiteral("共享任务:"), this));
    sharedJobEdit = new QLineEdit(this);
    sharedJobEdit->setPlaceholderText(QStringLiteral("留空: 本机单独写码; 填任务名: 与其他工作台共用一份表格"));
    sharedRow->addWidget(sharedJobEdit, 1);
    top->addLayout(sharedRow);
    heldRowsLabel = new QLabel(this);
    heldRowsLabel->setWordWrap(true);
    heldRowsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    heldRowsLabel->hide();
    top->addWidget(heldRowsLabel);

    // Holds the labels, boxes and button as its children, so showing or hiding this one widget
    // does it for the whole row.
    releaseBar = new QWidget(this);
    auto *release = new QHBoxLayout(releaseBar);
    release->setContentsMargins(0, 0, 0, 0);
    release->addWidget(new QLabel(QStringLiteral("释放占用的行:"), releaseBar));
    heldRowBox = new QComboBox(releaseBar);
    heldRowBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    release->addWidget(heldRowBox);
    release->addWidget(new QLabel(QStringLiteral("对讲机所在端口:"), releaseBar));
    releasePortBox = new QComboBox(releaseBar);
    release->addWidget(releasePortBox, 1);
    releaseButton = new QPushButton(QStringLiteral("读取并释放"), releaseBar);
    releaseButton->setToolTip(QStringLiteral("读取端口上的对讲机: 保存整行则该行完成, 没有该行的内容或只有一部分则该行释放"));
    release->addWidget(releaseButton);
    releaseBar->hide();
    top->addWidget(releaseBar);
}

void FleetWindow::buildLanes(QVBoxLayout *top)
{
    auto *lanes = new QHBoxLayout;
    auto *portsColumn = new QVBoxLayout;
    portsColumn->addWidget(new QLabel(QStringLiteral("通讯端口:"), this));
    portList = new QListWidget(this);
    portList->setMinimumWidth(200);
    portsColumn->addWidget(portList);
    lanes->addLayout(portsColumn, 1);
    auto *lanesColumn = new QVBoxLayout;
    lanesTable = new QTableWidget(0, 3, this);
    lanesTable->setHorizontalHeaderLabels({QStringLiteral("端口"), QStringLiteral("状态"), QString()});
    lanesTable->verticalHeader()->hide();
    lanesTable->horizontalHeader()->setSectionResizeMode(PortColumn, QHeaderView::ResizeToContents);
    lanesTable->horizontalHeader()->setSectionResizeMode(StateColumn, QHeaderView::Stretch);
    lanesTable->horizontalHeader()->setSectionResizeMode(StartColumn, QHeaderView::ResizeToContents);
    lanesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lanesColumn->addWidget(lanesTable);
    buildLaneButtons(lanesColumn);
    buildScanBar(lanesColumn);
    lanes->addLayout(lanesColumn, 2);
    top->addLayout(lanes, 2);
}

void FleetWindow::buildLaneButtons(QVBoxLayout *lanesColumn)
{
    auto *controls = new QHBoxLayout;
    startAllButton = new QPushButton(QStringLiteral("全部开始"), this);
    // Ticking it starts the lanes at once, as 全部开始 would: the text says so.
    automaticCheck = new QCheckBox(QStringLiteral("自动 (勾选即开始)"), this);
    fastCheck = new QCheckBox(QStringLiteral("快速模式"), this);
    // Set before connectControls runs and while there is no run, so the configured mode only gives
    // the box its first state. prepareRun reads the box again when it makes a run.
    fastCheck->setChecked(ConfiguredWaits(configuration_.settings) == WaitMode::Reply);
    fastCheck->setToolTip(QStringLiteral("每帧之后收到对讲机的应答即继续, 跟不上的对讲机改用固定等待"));
    stopButton = new QPushButton(QStringLiteral("停止"), this);
    stopButton->setEnabled(false);
    scanCheck = new QCheckBox(QStringLiteral("扫码"), this);
    scanCheck->setObjectName(QStringLiteral("scanCheck"));
    scanCheck->setToolTip(QStringLiteral("每台对讲机写入前先扫它的机身号"));
    controls->addWidget(startAllButton);
    controls->addWidget(automaticCheck);
    controls->addWidget(fastCheck);
    controls->addWidget(scanCheck);
    controls->addStretch();
    controls->addWidget(stopButton);
    lanesColumn->addLayout(controls);
}

void FleetWindow::buildScanBar(QVBoxLayout *lanesColumn)
{
    auto *scanBar = new QHBoxLayout;
    scanEdit = new QLineEdit(this);
    scanEdit->setObjectName(QStringLiteral("scanEdit"));
    scanEdit->setPlaceholderText(QStringLiteral("机身号"));
    scanEdit->setMaxLength(64);
    // A refusal says when and where the number was written: it wraps rather than squeezing the
    // box the scanner types into.
    scanEdit->setMinimumWidth(scanEdit->fontMetrics().horizontalAdvance(QString(24, u'0')));
    scanLabel = new QLabel(this);
    scanLabel->setObjectName(QStringLiteral("scanLabel"));
    scanLabel->setWordWrap(true);
    // Only a bench that scans needs the number's row; the others keep the window as it was.
    scanEdit->setVisible(false);
    scanLabel->setVisible(false);
    scanBar->addWidget(scanEdit, 1);
    scanBar->addWidget(scanLabel, 2);
    lanesColumn->addLayout(scanBar);
}

void FleetWindow::connectControls()
{
    connect(loadProfileButton, &QPushButton::clicked, this, [this] { loadProfile(); });
    connect(saveProfileButton, &QPushButton::clicked, this, [this] { saveProfile(); });
    connect(loadCsvButton, &QPushButton::clicked, this, [this] { loadCsv(); });
    connect(reportButton, &QPushButton::clicked, this, [this] { chooseReport(); });
    connect(handoverButton, &QPushButton::clicked, this, [this] { showHandover(); });
    connect(releaseButton, &QPushButton::clicked, this, [this] { releaseHeldRow(); });
    connect(startAllButton, &QPushButton::clicked, this, [this] { startAll(); });
    connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
    // Uses clicked, which fires for the operator and not for setChecked. setAutomatic and stop set
    // the box themselves, and with toggled they would call back into setAutomatic.
    connect(automaticCheck, &QCheckBox::clicked, this, [this](bool on) { setAutomatic(on); });
    // Uses toggled, because prepareRun ticks this box from code when the rows carry numbers, and
    // the scan row has to appear then too.
    connect(scanCheck, &QCheckBox::toggled, this, [this](bool on) {
        scanEdit->setVisible(on);
        scanLabel->setVisible(on);
        if (run_)
            run_->requireNumbers(on);
        if (on)
            scanEdit->setFocus();
        showScanTarget();
    });
    // The edit is emptied before the scan is handled. takeScan may prepare a run and open a
    // message box on the way, and the next number must not be appended to this one.
    connect(scanEdit, &QLineEdit::returnPressed, this, [this] {
        const QString text = scanEdit->text();
        scanEdit->clear();
        takeScan(text);
    });
    // A click on a lane names it for the next scan.
    connect(lanesTable, &QTableWidget::cellClicked, this, [this](int lane, int) {
        // Remembered even while scanning is off, so the lane clicked last is preferred once it is
        // switched on.
        scanLane_ = lane;
        showScanTarget();
        if (scanCheck->isChecked())
            scanEdit->setFocus();
    });
    connect(fastCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (run_)
            run_->setWaits(on ? WaitMode::Reply : WaitMode::Fixed);
    });
    // chosenNames_ remembers ticked ports by name, beyond the life of the list items, which
    // refreshPorts deletes and makes anew. markChanged comes before the lanes are redrawn because
    // showLanesOfChosenPorts leaves them alone while they belong to an unchanged run.
    connect(portList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (item->checkState() == Qt::Checked)
            chosenNames_.insert(item->text());
        else
            chosenNames_.remove(item->text());
        markChanged();
        showLanesOfChosenPorts();
    });
    connect(sharedJobEdit, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // textEdited does not fire for setText, so loadCsvFrom and chooseReport set the path and
    // refill the rows themselves, in their own order. A typed path refills them here, because the
    // report decides which rows count as done.
    connect(reportEdit, &QLineEdit::textEdited, this, [this] {
        markChanged();
        fillRows(rows_);
    });
    connect(shared, &SharedSettingsForm::changed, this, [this] { markChanged(); });
    // textChanged, unlike textEdited, also fires for setDealerPassword, so a password set from
    // code marks the run as outdated too.
    connect(dealerPasswordEdit, &QLineEdit::textChanged, this, [this] { markChanged(); });
}

void FleetWindow::bindKeys()
{
    ui::BindKeyPress(dealerPasswordEdit, [this](QChar &key) {
        ui::ApplyKeyRule(dealerPasswordEdit, rules::DealerPassword, nullptr, key);
    });
}

void FleetWindow::loadProfile()
{
    const QString path = prompter_.chooseFileToOpen(this, QStringLiteral("载入配置"), QString(), ProfileFilter);
    if (!path.isEmpty())
        loadProfileFrom(path);
}

// The profile is shown even when it has problems, so the operator can correct it in the form; the
// false tells the caller that there were some.
bool FleetWindow::loadProfileFrom(const QString &path)
{
    const FleetProfileRead read = LoadFleetProfile(path);
    shared->showProfile(read.profile);
    if (!read.problems.isEmpty()) {
        prompter_.showMessage(this, QStringLiteral("配置文件有问题:\n") + ChineseTexts(read.problems).join(u'\n'));
        return false;
    }
    return true;
}

void FleetWindow::saveProfile()
{
    const QString path = prompter_.chooseFileToSave(this, QStringLiteral("保存配置"), QString(), ProfileFilter);
    if (path.isEmpty())
        return;
    if (const Result<void, QString> saved = SaveFleetProfile(path, shared->profile()); !saved) {
        prompter_.showMessage(this,
                              QStringLiteral("无法保存配置 %1: %2").arg(QDir::toNativeSeparators(path), saved.why()));
        return;
    }
    prompter_.showMessage(this, QStringLiteral("配置已保存到 %1").arg(QDir::toNativeSeparators(path)));
}

void FleetWindow::loadCsv()
{
    const QString path = prompter_.chooseFileToOpen(this, QStringLiteral("载入表格"), QString(), SheetFilter);
    if (!path.isEmpty())
        loadCsvFrom(path);
}

// Nothing in the window changes until the preview has succeeded: with an unreadable sheet the
// earlier rows, path and report stay. The profile goes along because the notes about left-out
// columns depend on the parts chosen.
bool FleetWindow::loadCsvFrom(const QString &path)
{
    const FleetProfile parts = shared->profile();
    QList<PlanProblem> notes;
    const Result<QList<FleetRow>, QString> rows = PreviewFleetRows(path, &parts, &notes);
    if (!rows) {
        prompter_.showMessage(this, rows.why());
        return false;
    }
    showNotes(notes);
    showPlanSummary(path);
    csvPath_ = path;
    csvLabel->setText(QDir::toNativeSeparators(path));
    // The report path is set before fillRows, which reads that report to find rows already done.
    // In the other order the new rows would be compared with the previous sheet's report.
    reportEdit->setText(QDir::toNativeSeparators(DefaultReportPath(path)));
    markChanged();
    fillRows(*rows);
    // The lanes' words were about the last run's rows.
    showLanesOfChosenPorts();
    return true;
}

void FleetWindow::showNotes(const QList<PlanProblem> &notes)
{
    QStringList texts;
    for (const PlanProblem &note : notes)
        texts << note.what.zh;
    notesLabel->setText(texts.join(u'\n'));
    notesLabel->setVisible(!texts.isEmpty());
}

void FleetWindow::showPlanSummary(const QString &path)
{
    const FleetProfile profile = shared->profile();
    // CheckFleetPlan is expected to list the profile's problems first, so this count is how many
    // to skip. With 2 profile problems and 5 in the plan, the last 3 are the sheet's own.
    const qsizetype profileProblems = CheckFleetProfile(profile).size();
    const FleetPlanResult checked = CheckFleetPlan(profile, path, DefaultReportPath(path));
    QStringList lines;
    // A workbook is told by its sheet name, and a text file by the separator it was split at. If
    // the check gave neither, no such line is shown.
    if (!checked.sheet.isEmpty()) {
        lines << QStringLiteral("工作表: %1").arg(checked.sheet);
        if (!checked.otherSheets.isEmpty())
            lines << QStringLiteral("其他可见的工作表 (不读取): %1").arg(checked.otherSheets.join(QStringLiteral(", ")));
    } else if (!checked.separator.isNull()) {
        lines << QStringLiteral("分隔符: %1").arg(checked.separator == u'\t' ? QStringLiteral("制表符")
                                                  : checked.separator == u';' ? QStringLiteral("分号 ;")
                                                                             : QStringLiteral("逗号 ,"));
    }
    // The profile may still be filled in after the rows: only the rows' own problems are told here.
    const QStringList problems = ChineseTexts(checked.problems.mid(profileProblems));
    // Keeps a bad sheet from filling the window: with 25 problems the first 20 are listed and one
    // line says that 5 more remain.
    constexpr int Shown = 20;
    if (!problems.isEmpty()) {
        lines << QStringLiteral("表格有 %1 个问题:").arg(problems.size()) << problems.first(std::min<qsizetype>(Shown, problems.size()));
        if (problems.size() > Shown)
            lines << QStringLiteral("…… 还有 %1 个问题").arg(problems.size() - Shown);
    }
    planLabel->setText(lines.join(u'\n'));
    planLabel->setVisible(!lines.isEmpty());
}

// The dialog starts from the current path. Choosing another report can change which rows are done,
// hence the refill with the same rows.
void FleetWindow::chooseReport()
{
    const QString path = prompter_.chooseFileToSave(this, QStringLiteral("报告文件"), reportEdit->text(), CsvFilter);
    if (path.isEmpty())
        return;
    reportEdit->setText(QDir::toNativeSeparators(path));
    markChanged();
    fillRows(rows_);
}

void FleetWindow::showHandover()
{
    const QString reportPath = QDir::fromNativeSeparators(reportEdit->text());
    const documents::HandoverReport report = documents::ReadHandoverReport(reportPath);
    if (!report.ok()) {
        prompter_.showMessage(this, report.why().zh);
        return;
    }
    // The order: the shared job, else the rows' file, else the report's name.
    QString order = sharedJobEdit->text().trimmed();
    if (order.isEmpty() && !csvPath_.isEmpty())
        order = QFileInfo(csvPath_).completeBaseName();
    if (order.isEmpty())
        order = documents::OrderNameOfReport(reportPath);
    HandoverDialog dialog(*report, order, prompter_, this);
    // Blocks until the dialog is closed, so the report and the order name outlive their use in it.
    dialog.exec();
}

void FleetWindow::setDealerPassword(const QString &password)
{
    dealerPasswordEdit->setText(password);
}

// Switches the table back to planned rows, and so away from any run it was following. The parts
// are taken from the form as it stands now: a row with its main part written is done if only that
// part is chosen, and not done if APN is chosen as well.
void FleetWindow::fillRows(const QList<FleetRow> &rows)
{
    rows_ = rows;
    // Rows a report already lists as done (every part now chosen written) are not written
    // again: they show so from the start.
    const FleetProfile chosen = shared->profile();
    rowsModel->showPlanned(rows, DoneParts(QDir::fromNativeSeparators(reportEdit->text())), chosen.main.has_value(),
                           chosen.apn.has_value(), chosen.gps.has_value());
    showTotals();
}

QString FleetWindow::LaneStateText(LaneState state, const QString &given)
{
    const QString text = ui::ChineseOnly(given);
    // Puts a word before the lane's own text, or gives the word alone when there is no text, so no
    // colon is left hanging.
    const auto with = [&text](const QString &word) { return text.isEmpty() ? word : word + QStringLiteral(": ") + text; };
    switch (state) {
    case LaneState::Idle:
        return QStringLiteral("空闲");
    case LaneState::WaitingForRadio:
        // A radio may sit on the cable while the shared job's server is away: that is said.
        return text.contains(QStringLiteral("共享任务服务器")) ? text : QStringLiteral("等待对讲机");
    case LaneState::WaitingForScan:
        return QStringLiteral("请扫码");
    case LaneState::Occupied:
        // Which row a radio holds part of is the lane's to say.
        return text.isEmpty() ? QStringLiteral("这台对讲机已写过,请换下一台") : text;
    case LaneState::Writing:
        return with(QStringLiteral("写入中"));
    case LaneState::Done:
        return text.isEmpty() ? QStringLiteral("成功") : text;
    case LaneState::Failed:
        // Falls out to the last return, which adds the reason to the word for a failure.
        break;
    case LaneState::Stopped:
        return QStringLiteral("已停止");
    }
    return QStringLiteral("失败: ") + text;
}

void FleetWindow::showTotals()
{
    const FleetRun::Totals t = rowsModel->totals();
    // A shared job's rows other benches did are theirs: counted apart, never as this bench's.
    const bool isShared = run_ && !changedSinceRun_ && run_->sharedJob();
    // The split applies only while the rows shown are those of the shared run. Once an input has
    // changed, the numbers are told as this bench's plan.
    const int doneElsewhere = isShared ? run_->doneElsewhere() : 0;
    const int heldElsewhere = isShared ? int(run_->heldElsewhere().size()) : 0;
    // The run counts rows held elsewhere as pending and rows done elsewhere as done, so both are
    // taken off here. With 40 pending, 3 of them held, and 50 done, 20 of them elsewhere, the text
    // says 37 to write and 30 done, then 20 and 3 for the other benches.
    QString text = QStringLiteral("共 %1 台: 待写 %2, 写入中 %3, 成功 %4, 失败 %5")
                       .arg(rowsModel->rowCount())
                       .arg(t.pending - heldElsewhere)
                       .arg(t.writing)
                       .arg(t.done - doneElsewhere)
                       .arg(t.failed);
    if (isShared)
        text += QStringLiteral("; 其他工作台: 已写 %1, 占用 %2").arg(doneElsewhere).arg(heldElsewhere);
    totalsLabel->setText(text);
    // Gets the totals without the subtraction, so the progress is that of the whole order,
    // whichever bench wrote the rows.
    orderProgress->showTotals(t);
}

QStringList FleetWindow::chosenPorts() const
{
    QStringList ports;
    for (int k = 0; k < portList->count(); ++k) {
        if (portList->item(k)->checkState() == Qt::Checked)
            ports << portList->item(k)->text();
    }
    return ports;
}

// A changed tick sends itemChanged, so a port chosen from code takes the same path as a click: it
// is remembered, the run is marked as changed and the lanes are redrawn. A name that is not listed
// does nothing.
void FleetWindow::setPortChosen(const QString &port, bool chosen)
{
    const auto found = portList->findItems(port, Qt::MatchExactly);
    for (QListWidgetItem *item : found)
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
}

void FleetWindow::refreshPorts()
{
    // Read before the list is cleared, both to restore the ticks and to tell below whether the
    // choice really changed.
    const QStringList chosen = chosenPorts();
    QStringList names;
    ListSerialPorts(names);
    // Without this, filling the list would send itemChanged for the new, still unticked items, and
    // the handler would take their names out of chosenNames_ just before they are looked up.
    const QSignalBlocker quiet(portList);
    portList->clear();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, portList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A port the operator ticked stays ticked when it comes back (an adapter in the cable).
        item->setCheckState(chosen.contains(name) || chosenNames_.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
    // Whole port names: a virtual radio's is a long path, and names differ at their ends.
    portList->setMinimumWidth(std::min(480, std::max(200, portList->sizeHintForColumn(0) + 40)));
    // Lanes of a run keep their ports: a port that goes away is the lane's to report.
    if (!busy()) {
        // Plugging in a port that was not ticked leaves the choice as it was, so a finished run
        // stays current and its lanes keep their results.
        if (chosenPorts() != chosen)
            markChanged();
        showLanesOfChosenPorts();
    }
}

// Shows one lane for each ticked port, before a run exists or after its inputs changed. The lanes
// of an unchanged run are left alone, since their texts are its results.
void FleetWindow::showLanesOfChosenPorts()
{
    if (run_ && !changedSinceRun_)
        return;
    const QStringList ports = chosenPorts();
    lanesTable->setRowCount(int(ports.size()));
    for (int lane = 0; lane < ports.size(); ++lane) {
        lanesTable->setItem(lane, PortColumn, Cell(ports[lane]));
        lanesTable->setItem(lane, StateColumn, Cell(QStringLiteral("未开始")));
        auto *start = new QPushButton(LaneStartText, lanesTable);
        // The index is captured by value and stays right in the run: prepareRun passes the same
        // chosenPorts list to it, in the same order.
        connect(start, &QPushButton::clicked, this, [this, lane] { startLane(lane); });
        lanesTable->setCellWidget(lane, StartColumn, start);
    }
}

// The old run is neither stopped nor deleted; its results stay until prepareRun replaces it.
void FleetWindow::markChanged()
{
    changedSinceRun_ = true;
}

bool FleetWindow::busy() const
{
    return run_ && run_->busy();
}

// Returns true with run_ ready to start lanes, and otherwise false. The current run is kept if no
// input changed, it is not stopping and it still holds its report. Every start goes through here,
// so pressing start on a second lane joins the running batch and does not begin a new one.
bool FleetWindow::prepareRun()
{
    if (run_ && !changedSinceRun_ && !run_->stopping() && run_->holdsReport())
        return true;
    // Reached when the run is busy but cannot be kept, as when it is stopping. It has to end
    // first, and no message is shown.
    if (busy())
        return false;
    const QStringList ports = chosenPorts();
    // Problems are gathered from the password, the ports and the preparation before any is told,
    // so the operator sees them in one message.
    QStringList problems;
    if (dealerPasswordEdit->text().isEmpty())
        problems << QStringLiteral("经销商密码不能为空");
    if (ports.isEmpty())
        problems << QStringLiteral("请选择至少一个通讯端口");
    const QString reportPath = QDir::fromNativeSeparators(reportEdit->text());
    RunInputs inputs;
    inputs.profile = shared->profile();
    inputs.rowsPath = csvPath_;
    inputs.reportPath = reportPath;
    inputs.sharedJobName = sharedJobEdit->text().trimmed();
    inputs.server = configuration_.server;
    inputs.bench = configuration_.bench;
    inputs.sharedEndsFile = configuration_.sharedEndsFile;
    const PreparedRun prepared = PrepareRun(inputs);
    problems << prepared.chinese();
    if (!csvPath_.isEmpty())
        showNotes(prepared.checked.notes);
    // Kept for showHeldRows, which lists these rows as well as the ones the run finds held later.
    heldAtStart_ = prepared.heldAtStart;
    if (!problems.isEmpty() || !prepared.ready()) {
        prompter_.showMessage(this, QStringLiteral("无法开始, 请先改正:\n") + problems.join(u'\n'));
        return false;
    }
    // Destroys the old run before the new one is made. With the assignment alone, the new run
    // would be built while the old one still existed, and both may be on the same report file.
    run_.reset();
    run_ = std::make_unique<FleetRun>(prepared.jobs, ports, dealerPasswordEdit->text(), reportPath, records_);
    // The run exists but does not count as current until it has taken over what the preparation
    // holds. On failure it is dropped again, and changedSinceRun_ is left as it was.
    if (const QString why = AdoptPreparation(*run_, prepared); !why.isEmpty()) {
        run_.reset();
        prompter_.showMessage(this, QStringLiteral("无法开始: ") + ui::ChineseOnly(why));
        return false;
    }
    run_->setWaits(fastCheck->isChecked() ? WaitMode::Reply : WaitMode::Fixed);
    // Rows that carry numbers are matched by them: every radio is scanned.
    if (run_->numbered())
        scanCheck->setChecked(true);
    // Called even after the tick above, whose handler does the same: if the box was already in
    // that state, toggled did not fire and the new run would not have been told.
    run_->requireNumbers(scanCheck->isChecked());
    changedSinceRun_ = false;
    // Taken from the checked plan and not from the earlier preview, so that an index into rows_ is
    // the run's row index even if the sheet was saved again in between.
    rows_ = prepared.checked.plan->rows;
    FleetRun *run = run_.get();
    // Keys are mapped to rows for shared jobs only, where held rows are known by key. This has to
    // be filled before followRun, because showHeldRows looks rows up in it.
    rowOfKey_.clear();
    sharedPhones_.clear();
    if (run->sharedJob()) {
        for (int row = 0; row < run->rowCount(); ++row)
            rowOfKey_.insert(run->job(row).key, row);
        sharedPhones_ = SharedPhones(prepared.jobs);
    }
    followRun(run);
    addLaneButtons(run);
    // Each such row's status names the port and time of the radio to check.
    if (const auto unfinished = run->unfinishedRows();
        !unfinished.isEmpty()
        && prompter_.askYesNo(this, QStringLiteral("上次写入中断的对讲机: %1 台 (见各行状态)。\n请先检查那些对讲机;"
                                                   "现在重新写入这些行吗?")
                                        .arg(unfinished.size())))
        run->retryUnfinished();
    return true;
}

// Points the rows, progress and totals at the new run and then listens to it. The handlers capture
// the run and compare it with run_, so a signal handled after another run has taken its place
// changes nothing on screen.
void FleetWindow::followRun(FleetRun *run)
{
    showHeldRows();
    rowsModel->follow(rows_, run);
    orderProgress->follow(run);
    showTotals();
    connect(run, &FleetRun::rowChanged, this, [this, run](int row) {
        if (run != run_.get())
            return;
        rowsModel->rowChanged(row);
        showTotals();
        // A row that belongs to another bench also changes the list of held rows and what can be
        // released.
        if (run->rowElsewhere(row))
            showHeldRows();
    });
    connect(run, &FleetRun::laneChanged, this, [this, run](int lane) {
        if (run == run_.get())
            showLane(lane);
    });
    connect(run, &FleetRun::finished, this, [this, run] {
        if (run == run_.get())
            runFinished();
    });
}

// Replaces the buttons that showLanesOfChosenPorts made. These ones can also write a part-written
// row again, which takes a run to know of.
void FleetWindow::addLaneButtons(FleetRun *run)
{
    lanesTable->setRowCount(run->laneCount());
    for (int lane = 0; lane < run->laneCount(); ++lane) {
        auto *start = new QPushButton(LaneStartText, lanesTable);
        connect(start, &QPushButton::clicked, this, [this, lane] {
            // The radio on the lane holds part of a row: the operator checked it, and that row
            // is written on it again.
            if (run_ && run_->lanePartRow(lane) >= 0)
                run_->writeRowAgain(lane);
            else
                startLane(lane);
        });
        lanesTable->setCellWidget(lane, StartColumn, start);
        showLane(lane);
    }
}

// Called for each change of a lane. It redraws the two texts and then refreshes the buttons and
// the scan target, since both depend on lane states. An index outside the table is ignored.
void FleetWindow::showLane(int lane)
{
    if (!run_ || lane < 0 || lane >= lanesTable->rowCount())
        return;
    lanesTable->setItem(lane, PortColumn, Cell(run_->lanePort(lane)));
    lanesTable->setItem(lane, StateColumn, Cell(LaneStateText(run_->laneState(lane), run_->laneText(lane))));
    lockWhileBusy();
    showScanTarget();
}

// Gives the lane the next scanned number goes to, or -1 if none waits for one. The order is: the
// clicked lane if its radio is waiting, another lane whose radio is waiting, the clicked lane if
// it merely awaits a number, and then the first that does.
int FleetWindow::scanTarget() const
{
    if (!run_) // before the run: the first lane it will have
        return chosenPorts().isEmpty() ? -1 : 0;
    // A radio already on its cable, waiting for its number, is the one the dealer holds the label
    // of; a lane whose next radio is not there yet comes after.
    const auto radioWaits = [this](int lane) {
        return run_->laneAwaitsNumber(lane) && run_->laneState(lane) == LaneState::WaitingForScan;
    };
    // If lane 2 was clicked but has no radio yet while the radio on lane 0 waits for its scan, the
    // number goes to lane 0.
    if (radioWaits(scanLane_))
        return scanLane_;
    for (int lane = 0; lane < run_->laneCount(); ++lane)
        if (radioWaits(lane))
            return lane;
    if (run_->laneAwaitsNumber(scanLane_))
        return scanLane_;
    for (int lane = 0; lane < run_->laneCount(); ++lane)
        if (run_->laneAwaitsNumber(lane))
            return lane;
    return -1;
}

// Shows where the next scan will go, with a refusal in red before it. The next call without a
// refusal clears both the text and the colour.
void FleetWindow::showScanTarget(const QString &refusal)
{
    if (!scanCheck->isChecked()) {
        scanLabel->clear();
        return;
    }
    // Before a run scanTarget gives 0 only if a port is chosen, so first() below has an element to
    // return.
    const int lane = scanTarget();
    QString text;
    if (lane < 0)
        text = QStringLiteral("没有等待扫码的串口");
    else
        text = QStringLiteral("扫码给 %1").arg(run_ ? QFileInfo(run_->lanePort(lane)).fileName()
                                                     : QFileInfo(chosenPorts().first()).fileName());
    if (!refusal.isEmpty())
        text = refusal + QStringLiteral("; ") + text;
    scanLabel->setStyleSheet(refusal.isEmpty() ? QString() : QStringLiteral("QLabel { color: #b00000; }"));
    scanLabel->setText(text);
}

void FleetWindow::takeScan(const QString &text)
{
    // Blank text and switched-off scanning are tested first, so that a stray Enter does not
    // prepare a run. The first real scan does, without a press of the start button.
    if (text.trimmed().isEmpty() || !scanCheck->isChecked() || !prepareRun())
        return;
    // Asked after prepareRun, because the target may differ once the run's lanes can say what they
    // wait for.
    const int lane = scanTarget();
    Message why;
    if (lane < 0)
        why = {QStringLiteral("没有等待扫码的串口"), {}};
    else
        run_->scan(lane, text, &why);
    // Not a message box: the scanner's next number would go into it.
    showScanTarget(why.zh);
    lockWhileBusy();
}

// Sets what can be used from the run's state. It is called after each start, stop and lane change,
// and does no harm when repeated, since it derives the states afresh.
void FleetWindow::lockWhileBusy()
{
    const bool running = busy();
    for (QWidget *w : std::initializer_list<QWidget *>{dealerPasswordEdit, loadProfileButton, shared, loadCsvButton,
                                                       reportEdit, reportButton, sharedJobEdit, portList})
        w->setEnabled(!running);
    // running is true only if run_ is set, so the pointer is not read without a run. A second
    // press while stopping would have nothing to add.
    stopButton->setEnabled(running && !run_->stopping());
    for (int lane = 0; lane < lanesTable->rowCount(); ++lane) {
        auto *start = qobject_cast<QPushButton *>(lanesTable->cellWidget(lane, StartColumn));
        if (!start)
            continue;
        // A lane whose radio holds part of a row offers to write that row again, named by its line
        // in the sheet. The button is open without a run, once the run has let go of its report,
        // on an idle lane of a run that is not stopping, after a stopped run has ended, and for a
        // part-written row unless the run is stopping.
        const int partRow = run_ ? run_->lanePartRow(lane) : -1;
        start->setText(partRow >= 0 ? QStringLiteral("重写第 %1 行").arg(run_->job(partRow).line) : LaneStartText);
        // A run that stopped and ended (an automatic run stopped, say) gives way to a new one.
        start->setEnabled(!run_ || !run_->holdsReport() || (!run_->stopping() && !run_->laneBusy(lane))
                          || (run_->stopping() && !run_->busy()) || (partRow >= 0 && !run_->stopping()));
    }
}

void FleetWindow::startAll()
{
    if (!prepareRun())
        return;
    // Radios that must be scanned cannot start together: the run is ready, but each one begins
    // when its number comes in, so the focus goes to the scan field.
    if (run_->numbersRequired()) {
        showScanTarget(QStringLiteral("请扫码, 每次一台"));
        scanEdit->setFocus();
        return;
    }
    // Zero lanes started while the run is busy means that the others are already at work, which
    // needs no message. Zero in an idle run means that no row is left to write.
    if (run_->startAll() == 0 && !busy())
        prompter_.showMessage(this, QStringLiteral("没有待写的对讲机"));
    lockWhileBusy();
}

void FleetWindow::startLane(int lane)
{
    if (!prepareRun())
        return;
    // An automatic run is exempt: there the lane is started and asks for the number itself. The
    // bound is checked against the run, whose lanes were fixed when it was made.
    if (lane < run_->laneCount() && run_->numbersRequired() && !run_->automatic()) {
        // By hand each radio starts with its scan: the lane is named for it.
        scanLane_ = lane;
        showScanTarget();
        scanEdit->setFocus();
        return;
    }
    if (lane < run_->laneCount() && !run_->startLane(lane) && !busy())
        prompter_.showMessage(this, QStringLiteral("没有待写的对讲机"));
    lockWhileBusy();
}

// Also works when called from code, which is why it sets the box itself. If no run can be prepared
// the tick is taken back, so the box does not claim a mode that is not on. Switching off without a
// run just clears it.
void FleetWindow::setAutomatic(bool on)
{
    automaticCheck->setChecked(on);
    if (on && !prepareRun()) {
        automaticCheck->setChecked(false);
        return;
    }
    if (run_)
        run_->setAutomatic(on);
    lockWhileBusy();
}

// Automatic mode goes off before the stop. Radios in progress may still be writing when this
// returns; runFinished follows when the run has ended.
void FleetWindow::stop()
{
    automaticCheck->setChecked(false);
    if (run_) {
        run_->setAutomatic(false);
        run_->stop();
    }
    lockWhileBusy();
}

// Lists the rows of a shared job that are held, from two sources: what the run finds held
// elsewhere now, and what was held when it was prepared. `listed` keeps a row found in both from
// appearing twice. `releasable` collects the rows to offer for release; a held key outside this
// plan is listed but not offered.
void FleetWindow::showHeldRows()
{
    const SharedJob *job = run_ ? run_->sharedJob() : nullptr;
    QStringList lines;
    QSet<QString> listed;
    QList<int> releasable;
    if (job) {
        for (int row : run_->heldElsewhere()) {
            listed.insert(run_->job(row).key);
            releasable << row;
            lines << QStringLiteral("%1 %2: %3").arg(run_->job(row).account, run_->job(row).terminalId,
                                                     ui::ChineseOnly(run_->rowMessage(row)));
        }
        for (const HeldRow &held : heldAtStart_) {
            if (listed.contains(held.row))
                continue;
            lines << QStringLiteral("%1: %2").arg(held.row, ui::ChineseOnly(HolderText(held)));
            // A row of the plan no lane has reached yet; one written or settled since is not offered.
            if (const auto row = rowOfKey_.constFind(held.row);
                row != rowOfKey_.constEnd() && run_->rowStatus(*row) == RowStatus::Pending)
                releasable << *row;
        }
    }
    heldRowsLabel->setVisible(!lines.isEmpty());
    // Runs before the early return, so an empty list also reaches the bar and no old choices
    // remain in it.
    fillReleaseBar(releasable);
    if (lines.isEmpty())
        return;
    heldRowsLabel->setText(QStringLiteral("共享任务 %1 中被占用的行 (把那台对讲机放到一个端口上, 在下面选好行和端口后点"
                                          "\"读取并释放\"; 或用 xiema-cli jobs %1 --release 账号 配置 表格 --port 端口 释放):\n")
                               .arg(job->name)
                           + lines.join(u'\n'));
}

void FleetWindow::runFinished()
{
    // A row another bench was writing may be done by now.
    if (run_ && run_->sharedJob()) {
        // Comes before the list is drawn, so rows that the other bench has finished since are no
        // longer shown as held.
        run_->recheckElsewhere();
        showHeldRows();
    }
    lockWhileBusy();
    // Without a run a default Result stands in, which counts as success. If the report could not
    // be written, the radios missing from it are named here with their outcome.
    if (const Result<void, QString> report = run_ ? run_->reportHealthy() : Result<void, QString>(); !report) {
        QStringList unreported;
        for (const UnreportedRadio &radio : run_->unreported())
            unreported << radio.label + (radio.done ? QStringLiteral(": 完成") : QStringLiteral(": 失败"));
        prompter_.showMessage(this, QStringLiteral("报告无法写入: %1").arg(report.why())
                                        + (unreported.isEmpty() ? QString()
                                                                : QStringLiteral("\n结果不在报告中的对讲机: ")
                                                                      + unreported.join(QStringLiteral("; "))));
    }
    // Cleared before close(), so that a window opened again later does not close by itself when
    // its next run ends.
    if (closeWhenFinished_) {
        closeWhenFinished_ = false;
        close();
    }
}

// Closes at once when idle. During a run it refuses, asks once, stops the run and leaves the
// closing to runFinished.
void FleetWindow::closeEvent(QCloseEvent *event)
{
    // A release's radio is being read: the window stays until its outcome is told.
    if (releasing_) {
        event->ignore();
        return;
    }
    if (!busy()) {
        event->accept();
        // A batch on the same report may start once the window is closed; the rows and lanes
        // still show this run's results when it is opened again.
        if (run_)
            run_->releaseReport();
        // The lanes' 开始 start a new run when the window is opened again.
        lockWhileBusy();
        emit closed();
        return;
    }
    event->ignore();
    if (closeWhenFinished_)
        return; // already asked: it closes once the radios in progress end
    if (!prompter_.askYesNo(this, QStringLiteral("正在写码,确定要停止并关闭吗?")))
        return;
    // Set before stop(), because the run may finish during that call, and runFinished has to find
    // the flag already there.
    closeWhenFinished_ = true;
    stop();
}

} // namespace xiema
