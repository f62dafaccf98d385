/*
 * Shows and edits the main settings of one radio on the chosen serial port, and opens the dialogs
 * and the fleet and records windows. The constructor builds the controls, binds the keys, then
 * takes the title and the ports from the machine; a port watcher refreshes the port list
 * afterwards. A write or read passes this window to a recorded operation as its view and runs it
 * with RunTransaction over radio_, the result coming back through Show, SetProgress and
 * NewDealerPasswordHeld. The port box and the dealer password field are the one source of the
 * login, which the dialogs and the other windows take from here.
 */
#include "ui/main_window.h"

#include "radio/backup.h"
#include "ui/field_input.h"
#include "ui/fleet_window.h"
#include "ui/form_style.h"
#include "link/gbk.h"
#include "ui/prompter.h"
#include "radio/messages.h"
#include "ui/nothing_held.h"
#include "records/recorded_operations.h"
#include "radio/port_causes.h"
#include "link/ports.h"
#include "ui/records_window.h"
#include "radio/settings.h"
#include "radio/shipped_files.h"
#include "ui/window_placement.h"

#include <QCloseEvent>
#include <algorithm>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace xiema {

using ui::MakeLabel;
using ui::Place;

MainWindow::MainWindow(RecordKeeper &records, const Configuration &configuration, const ui::Prompter &prompter)
    : records_(records), configuration_(configuration), prompter_(prompter)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(msg::AppTitle);
    // Outer 762 x 554 with the frame; the controls keep their places when it is resized.
    setGeometry(394 + 8, 131 + 31, 746, 515);
    // Child controls inherit this font unless they are given their own, as Place and MakeLabel do.
    setFont(ui::SongTi(16));
    radio_.SetWaits(ConfiguredWaits(configuration_.settings));
    buildControls();
    bindKeys();
    startUp();
    // startUp returns early when the caption file cannot be opened or is empty, before it fills
    // the port box or starts the watcher. The watcher is then started here with an empty list,
    // which matches the empty box.
    if (!watcher_)
        watchPorts(QStringList());
}

// `listed` names the ports the box already shows, so the watcher starts from what the operator
// sees. The watcher is this window's child and is deleted with it.
void MainWindow::watchPorts(const QStringList &listed)
{
    watcher_ = new PortWatcher(listed, this);
    connect(watcher_, &PortWatcher::changed, this, [this] { refreshPorts(); });
}

MainWindow::~MainWindow() = default;

// The controls must all be made before they are named, ordered and connected, since those steps
// use their pointers. The port box is filled later, in startUp, when its signal is already
// connected; fillingPortBox_ exists for that.
void MainWindow::buildControls()
{
    placeLoginAndPort();
    placeWindowButtons();
    placeSettingsFields();
    placeProgressAndOperations();
    nameControls();
    orderTabs();
    connectButtons();
}

void MainWindow::placeLoginAndPort()
{
    titleLabel = MakeLabel(this, QStringLiteral("CDMA对讲机写码软件"), 200, 32, 328, 35, 35, true);
    dealerPasswordLabel = MakeLabel(this, QStringLiteral("经销商密码:"), 160, 96, 116, 21, 21);
    dealerPasswordEdit = Place(new QLineEdit(DefaultDealerPassword(configuration_.settings), this), 280, 96, 209, 27, 19);
    ui::MaskWithStars(dealerPasswordEdit);
    dealerPasswordButton = Place(new QPushButton(QStringLiteral("经销商密码修改"), this), 512, 96, 201, 33, 19);
    portLabel = MakeLabel(this, QStringLiteral("通讯端口  :"), 160, 136, 117, 21, 21);
    portBox = Place(new QComboBox(this), 280, 136, 209, 27, 19);
    portBox->setEditable(false);
}

void MainWindow::placeWindowButtons()
{
    apnButton = Place(new QPushButton(QStringLiteral("APN设置"), this), 512, 136, 89, 33, 19);
    gpsButton = Place(new QPushButton(QStringLiteral("GPS设置"), this), 624, 136, 89, 33, 19);
    // Below the dialogs' buttons, in the column the dialogs' buttons started.
    fleetButton = Place(new QPushButton(QStringLiteral("批量写码"), this), 512, 176, 201, 33, 19);
    backupButton = Place(new QPushButton(QStringLiteral("备份"), this), 512, 216, 89, 33, 19);
    restoreButton = Place(new QPushButton(QStringLiteral("恢复"), this), 624, 216, 89, 33, 19);
    recordsButton = Place(new QPushButton(QStringLiteral("记录"), this), 512, 256, 201, 33, 19);
}

void MainWindow::placeSettingsFields()
{
    ipLabel = MakeLabel(this, QStringLiteral("IP地址    :"), 160, 176, 119, 21, 21);
    ipEdits[0] = Place(new QLineEdit(QStringLiteral("0"), this), 280, 176, 41, 27, 19);
    ipDots[0] = MakeLabel(this, QStringLiteral("."), 329, 184, 10, 19, 19);
    ipEdits[1] = Place(new QLineEdit(QStringLiteral("0"), this), 336, 176, 41, 27, 19);
    ipDots[1] = MakeLabel(this, QStringLiteral("."), 384, 184, 10, 19, 19);
    ipEdits[2] = Place(new QLineEdit(QStringLiteral("0"), this), 392, 176, 41, 27, 19);
    ipDots[2] = MakeLabel(this, QStringLiteral("."), 440, 184, 10, 19, 19);
    ipEdits[3] = Place(new QLineEdit(QStringLiteral("0"), this), 448, 176, 41, 27, 19);
    accountLabel = MakeLabel(this, QStringLiteral("账号      :"), 160, 216, 119, 21, 21);
    accountEdit = Place(new QLineEdit(this), 280, 216, 209, 27, 19);
    accountPasswordLabel = MakeLabel(this, QStringLiteral("密码      :"), 160, 256, 119, 21, 21);
    accountPasswordEdit = Place(new QLineEdit(this), 280, 256, 209, 27, 19);
    phoneGroup = Place(new QGroupBox(this), 280, 288, 209, 41, 16);
    // Positions inside the group count from its corner: 24, 16 here is 304, 304 in the window.
    // Having the same parent also makes the two buttons exclude each other.
    phoneOnButton = Place(new QRadioButton(QStringLiteral("开"), phoneGroup), 24, 16, 41, 17, 16);
    phoneOffButton = Place(new QRadioButton(QStringLiteral("关"), phoneGroup), 96, 16, 41, 17, 16);
    phoneOffButton->setChecked(true);
    phoneLabel = MakeLabel(this, QStringLiteral("电话      :"), 160, 296, 119, 21, 21);
    newDealerPasswordCheck = Place(new QCheckBox(QStringLiteral("设置经销商新密码:"), this), 168, 336, 201, 33, 21);
    newDealerPasswordEdit = Place(new QLineEdit(this), 376, 336, 113, 27, 19);
    // Matches the unticked box beside it; toggleNewDealerPassword keeps the two in step from here
    // on.
    newDealerPasswordEdit->setEnabled(false);
}

void MainWindow::placeProgressAndOperations()
{
    progressLabel = MakeLabel(this, QStringLiteral("进度:"), 160, 384, 53, 21, 21);
    progressBar = Place(new QProgressBar(this), 216, 384, 281, 25, 16);
    // A starting range only: SetProgressMax replaces the upper end.
    progressBar->setRange(0, 71);
    progressBar->setValue(0);
    progressBar->setTextVisible(true);
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid black; background: white; }"
                                              "QProgressBar::chunk { background: blue; }"));
    writeButton = Place(new QPushButton(QStringLiteral("写入"), this), 160, 440, 57, 41, 19);
    readButton = Place(new QPushButton(QStringLiteral("读取"), this), 312, 440, 57, 41, 19);
    clearButton = Place(new QPushButton(QStringLiteral("清空"), this), 440, 440, 57, 41, 19);
}

void MainWindow::nameControls()
{
    ui::NameControls({{titleLabel, "titleLabel"},
                      {dealerPasswordLabel, "dealerPasswordLabel"},
                      {portLabel, "portLabel"},
                      {ipLabel, "ipLabel"},
                      {accountLabel, "accountLabel"},
                      {accountPasswordLabel, "accountPasswordLabel"},
                      {phoneLabel, "phoneLabel"},
                      {progressLabel, "progressLabel"},
                      {dealerPasswordEdit, "dealerPasswordEdit"},
                      {accountEdit, "accountEdit"},
                      {accountPasswordEdit, "accountPasswordEdit"},
                      {newDealerPasswordEdit, "newDealerPasswordEdit"},
                      {portBox, "portBox"},
                      {writeButton, "writeButton"},
                      {readButton, "readButton"},
                      {clearButton, "clearButton"},
                      {dealerPasswordButton, "dealerPasswordButton"},
                      {apnButton, "apnButton"},
                      {gpsButton, "gpsButton"},
                      {fleetButton, "fleetButton"},
                      {backupButton, "backupButton"},
                      {restoreButton, "restoreButton"},
                      {recordsButton, "recordsButton"},
                      {phoneGroup, "phoneGroup"},
                      {phoneOnButton, "phoneOnButton"},
                      {phoneOffButton, "phoneOffButton"},
                      {newDealerPasswordCheck, "newDealerPasswordCheck"},
                      {progressBar, "progressBar"}});
    // Numbered from 0, so the first octet's field is "ipEdit0" and the last "ipEdit3".
    for (size_t k = 0; k < ipEdits.size(); ++k)
        ipEdits[k]->setObjectName(QStringLiteral("ipEdit%1").arg(k));
    for (size_t k = 0; k < ipDots.size(); ++k)
        ipDots[k]->setObjectName(QStringLiteral("ipDot%1").arg(k));
}

void MainWindow::orderTabs()
{
    const QList<QWidget *> tabOrder{writeButton,
                                    portBox,
                                    ipEdits[0],
                                    ipEdits[1],
                                    ipEdits[2],
                                    ipEdits[3],
                                    accountEdit,
                                    accountPasswordEdit,
                                    readButton,
                                    clearButton,
                                    dealerPasswordEdit,
                                    dealerPasswordButton,
                                    phoneOffButton,
                                    newDealerPasswordEdit,
                                    apnButton,
                                    gpsButton,
                                    newDealerPasswordCheck,
                                    fleetButton,
                                    backupButton,
                                    restoreButton,
                                    recordsButton};
    // Each pair is linked in turn, so 21 controls need 20 calls, and the list above reads in the
    // order Tab follows. A control added to the window needs a place in that list.
    for (qsizetype k = 1; k < tabOrder.size(); ++k)
        setTabOrder(tabOrder[k - 1], tabOrder[k]);
    // The focus starts on the first control of the list, so the first Tab leads to the port box.
    writeButton->setFocus(Qt::OtherFocusReason);
}

void MainWindow::connectButtons()
{
    connect(writeButton, &QPushButton::clicked, this, [this] { writeSettings(); });
    connect(readButton, &QPushButton::clicked, this, [this] { readSettings(); });
    connect(clearButton, &QPushButton::clicked, this, [this] { clearFields(); });
    connect(dealerPasswordButton, &QPushButton::clicked, this, [this] { openDealerPasswordDialog(); });
    connect(apnButton, &QPushButton::clicked, this, [this] { openApnDialog(); });
    connect(gpsButton, &QPushButton::clicked, this, [this] { openGpsDialog(); });
    // clicked comes from a click, not from setChecked. Code that ticks the box itself must also
    // call toggleNewDealerPassword, or the field stays as it was.
    connect(newDealerPasswordCheck, &QCheckBox::clicked, this, [this] { toggleNewDealerPassword(); });
    connect(fleetButton, &QPushButton::clicked, this, [this] { openFleetWindow(); });
    connect(backupButton, &QPushButton::clicked, this, [this] { backupRadio(); });
    connect(restoreButton, &QPushButton::clicked, this, [this] { restoreRadio(); });
    connect(recordsButton, &QPushButton::clicked, this, [this] { openRecordsWindow(); });
    // Unlike clicked, this signal also comes when code changes the box, so portPicked has to tell
    // the two apart.
    connect(portBox, &QComboBox::currentIndexChanged, this, [this] { portPicked(); });
}

void MainWindow::bindKeys()
{
    const QList<QLineEdit *> octets{ipEdits[0], ipEdits[1], ipEdits[2], ipEdits[3]};
    // Runs parallel to octets: the field at the same index is where the input goes next, and the
    // last octet leads to the account.
    const QList<QWidget *> after{ipEdits[1], ipEdits[2], ipEdits[3], accountEdit};
    for (qsizetype k = 0; k < octets.size(); ++k) {
        QLineEdit *field = octets[k];
        QWidget *next = after[k];
        // The pointers are captured by value because the handlers outlive this loop's variables.
        ui::BindKeyPress(field, [field, next](QChar &key) { ui::ApplyKeyRule(field, rules::Octet, next, key); });
        ui::BindKeyUp(field, [this, field, next] { ui::OctetKeyUp(field, next, prompter_); });
    }
    ui::BindKeyPress(accountEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(accountEdit, rules::Account, accountPasswordEdit, key); });
    ui::BindKeyPress(accountPasswordEdit, [this](QChar &key) {
        ui::ApplyKeyRule(accountPasswordEdit, rules::AccountPassword, nullptr, key);
    });
    ui::BindKeyPress(dealerPasswordEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(dealerPasswordEdit, rules::DealerPassword, nullptr, key); });
    ui::BindKeyPress(newDealerPasswordEdit, [this](QChar &key) {
        ui::ApplyKeyRule(newDealerPasswordEdit, rules::DealerPassword, nullptr, key);
    });
}

// The override wins whenever it is set; otherwise the file shipped with the program is used. The
// handover documents call this too, so their heading follows the same file.
QString MainWindow::CaptionFilePath()
{
    if (!CaptionFileOverride.isEmpty())
        return CaptionFileOverride;
    return ShippedFile(QStringLiteral("image/1.txt"));
}

// Takes the window title from the caption file, then fills the port box, starts the watcher and
// paints the background. A missing or empty file is told in a message and ends the start-up here;
// the title set in the constructor then stays.
void MainWindow::startUp()
{
    const QString path = CaptionFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompter_.showError(this, QStringLiteral("无法打开文件 \"%1\"。%2").arg(path, file.errorString()));
        return;
    }
    const QByteArray content = file.readAll();
    if (content.isEmpty()) {
        prompter_.showError(this, QStringLiteral("列表索引越界 (0):文件 \"%1\" 中没有任何一行").arg(path));
        return;
    }
    // A line ends at CR, at LF or at CR LF.
    qsizetype lineEnd = 0;
    // The line is cut while still in bytes, which is right for GBK: no second byte of a character
    // can be CR or LF. For "AB\r\nCD" the loop stops at 2 and the title is "AB"; without a line
    // end the whole content is the title.
    while (lineEnd < content.size() && content[lineEnd] != '\r' && content[lineEnd] != '\n')
        ++lineEnd;
    setWindowTitle(FromGbk(content.left(lineEnd)));
    // The box is filled first, and the watcher gets the names it was filled from. They leave out a
    // remembered port that is away, so its return still counts as a change.
    watchPorts(fillPortBox());
    ui::PaintWindowGreen(this);
}

namespace {

// True when a read brought back no text at all and no phone state. A phone reported as off still
// counts as something held: phoneOn is then set, with the value false.
bool HoldsNothing(const ReadMainSettingsResult &read)
{
    return std::all_of(read.ip.begin(), read.ip.end(), [](const QString &octet) { return octet.isEmpty(); })
           && read.account.isEmpty() && read.password.isEmpty() && !read.phoneOn;
}

const QString LastPortKey = QStringLiteral("window/lastPort");

} // namespace

// Lists the ports again without losing the operator's choice. It returns the ports really present,
// without the entry added for one that is away.
QStringList MainWindow::fillPortBox()
{
    QStringList names;
    ListSerialPorts(names);
    // A preferred port is looked for only while none is picked, so a refresh never moves the
    // operator to another port. If none was found, the next refresh tries again.
    if (pickedPort_.isEmpty())
        pickedPort_ = PreferredPort(names, configuration_.remembered.value(LastPortKey), VirtualPorts());
    // Clearing, adding and selecting all emit currentIndexChanged. Without the flag, portPicked
    // would take each of these steps for the operator's choice and remember a wrong port.
    fillingPortBox_ = true;
    portBox->clear();
    for (const QString &name : names)
        portBox->addItem(name, name);
    // An operation on a port that is away must fail as missing, never go to another radio.
    if (!pickedPort_.isEmpty() && !names.contains(pickedPort_))
        portBox->addItem(QStringLiteral("%1 (未连接)").arg(pickedPort_), pickedPort_);
    // Items are found by their data, the bare port name, so an entry shown as "COM3 (未连接)" is
    // still found as "COM3". With no port picked, findData gives -1 and nothing is selected.
    portBox->setCurrentIndex(portBox->findData(pickedPort_));
    fillingPortBox_ = false;
    return names;
}

void MainWindow::refreshPorts()
{
    fillPortBox();
}

// Only the field changes, but login and Fields read the password from there, so the next operation
// uses it.
void MainWindow::keepDealerPassword(const QString &kept)
{
    dealerPasswordEdit->setText(kept);
}

// Keeps the operator's pick for later refreshes and, in the remembered values, for the next start.
// Changes made by fillPortBox are ignored, so a port preferred automatically is not written there
// as if it had been picked.
void MainWindow::portPicked()
{
    if (fillingPortBox_ || portBox->currentIndex() < 0)
        return;
    pickedPort_ = portBox->currentData().toString();
    configuration_.remembered.remember(LastPortKey, pickedPort_);
}

// The hooks an operation uses to reach the window: enabling its button, showing a message,
// explaining a cause and giving the focus back. They keep the button's pointer, so the button must
// outlive the operation.
OperationUi MainWindow::operationUi(QPushButton *button)
{
    OperationUi u;
    u.setButtonEnabled = [button](bool on) { button->setEnabled(on); };
    u.show = [this](const QString &text) { prompter_.showMessage(this, text); };
    u.causeLine = CauseLine;
    // A button in another window gets no focus hook: focusButton then stays unset.
    if (button->window() == this)
        u.focusButton = [button] { button->setFocus(Qt::OtherFocusReason); };
    return u;
}

void MainWindow::writeSettings()
{
    // Whatever ended the write (a refused input, the port, a fault of this program), the gauge
    // does not stay half full.
    newDealerPasswordHeld_ = false;
    // The flag must be cleared before the operation runs. Left true from an earlier write, it
    // would put a new password into the login field although this write did not deliver it.
    const Operation write = RecordedMainWrite(*this, operationUi(writeButton), records_);
    if (!RunTransaction(radio_, write).ok())
        SetProgress(0);
    // A radio that took the new dealer password (read back, or believed after a lost answer)
    // unlocks with it from now on: the next operation logs in with it, as after a restore.
    if (const MainSettings sent = Fields(); sent.setNewDealerPassword && newDealerPasswordHeld_)
        dealerPasswordEdit->setText(sent.newDealerPassword);
}

// Called back by a write to tell whether the radio took the new dealer password; writeSettings
// looks at the answer once the transaction has ended.
void MainWindow::NewDealerPasswordHeld(bool held)
{
    newDealerPasswordHeld_ = held;
}

// Show stores what the radio returned in lastRead_, and the test for an empty radio looks there.
// The controls could not tell, since the phone buttons always show either on or off. lastRead_ is
// emptied first so that an earlier read cannot answer for this one.
void MainWindow::readSettings()
{
    lastRead_ = {};
    const Operation read = RecordedMainRead(*this, operationUi(readButton), records_);
    RunTransaction(radio_, ui::TellingWhenNothingHeld(read, [this] { return HoldsNothing(lastRead_); }));
}

// The dealer password is cleared as well, so the next login has none until it is typed again. The
// port, the phone buttons and the new password's tick box stay as they are.
void MainWindow::clearFields()
{
    for (QLineEdit *field : {ipEdits[0], ipEdits[1], ipEdits[2], ipEdits[3], accountEdit, accountPasswordEdit,
                             newDealerPasswordEdit, dealerPasswordEdit})
        field->clear();
}

// The three dialogs are handed in by setDialogs; until then the pointer is null and the button
// does nothing. exec returns only once the dialog is closed.
void MainWindow::openDealerPasswordDialog()
{
    if (dealerPasswordDialog_)
        dealerPasswordDialog_->exec();
}

void MainWindow::openApnDialog()
{
    if (apnDialog_)
        apnDialog_->exec();
}

void MainWindow::openGpsDialog()
{
    if (gpsDialog_)
        gpsDialog_->exec();
}

void MainWindow::toggleNewDealerPassword()
{
    newDealerPasswordEdit->setEnabled(newDealerPasswordCheck->isChecked());
    // Emptied when unticked, so a password typed earlier does not come back when the box is ticked
    // again.
    if (!newDealerPasswordCheck->isChecked())
        newDealerPasswordEdit->clear();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The fleet window goes with the main window: closing this one while radios are being
    // written would hide both and leave the program running with no window to end it. It asks,
    // and the main window closes after it.
    if (fleetWindow_ && fleetWindow_->busy()) {
        // Ignoring the event keeps this window open whatever the operator answers in the fleet
        // window.
        event->ignore();
        fleetWindow_->show();
        fleetWindow_->raise();
        fleetWindow_->close();
        // True only when the close was accepted and waits for the radios to finish. Otherwise no
        // connection is made and this window stays open.
        if (fleetWindow_->closing()) {
            // An earlier attempt to close may have left its connection, so it is dropped before a
            // new one is made.
            disconnect(fleetWindow_, &FleetWindow::closed, this, nullptr);
            // The zero timer puts the close off until control is back in the event loop, after the
            // fleet window has finished its own closing. closeEvent then runs again and finds it
            // no longer busy.
            connect(fleetWindow_, &FleetWindow::closed, this, [this] { QTimer::singleShot(0, this, &QWidget::close); });
        }
        return;
    }
    QWidget::closeEvent(event);
}

// The window is made on first use and kept, so its sheet and run are still there when it is opened
// again.
void MainWindow::openFleetWindow()
{
    if (!fleetWindow_) {
        fleetWindow_ = new FleetWindow(records_, configuration_, prompter_, this);
        // Its size suits a common screen; a small one, or a large scale factor, gets it whole.
        const QSize frameExtra = frameGeometry().size() - size();
        // size() leaves out the window frame, so the frame's share is added before fitting to the
        // screen and taken off again for resize. With an outer size of 762 x 554 around 746 x 515
        // the share is 16 x 39. move takes the frame's corner, so it needs no correction.
        const QRect framed = ui::OnScreen(fleetWindow_->size() + frameExtra, screen()->availableGeometry());
        fleetWindow_->resize(framed.size() - frameExtra);
        fleetWindow_->move(framed.topLeft());
    }
    // Opening the window again calls off a close of the main window that was waiting for it.
    disconnect(fleetWindow_, &FleetWindow::closed, this, nullptr);
    // While radios are being written the fleet window keeps the password its run was started with.
    if (!fleetWindow_->busy())
        fleetWindow_->setDealerPassword(dealerPasswordEdit->text());
    fleetWindow_->show();
    fleetWindow_->raise();
    fleetWindow_->activateWindow();
}

// May be called at any time: an open records window is deleted, and the next openRecordsWindow
// makes one on the new store. The pointer must be reset, or that call would use the deleted
// window.
void MainWindow::setRecordStore(RecordStore *store)
{
    recordStore_ = store;
    // A window made before the store was known would keep reading nothing.
    delete recordsWindow_;
    recordsWindow_ = nullptr;
}

// The first call makes the window and finds it a place; later calls only refresh it, so it stays
// where the operator moved it.
void MainWindow::openRecordsWindow()
{
    if (!recordsWindow_) {
        recordsWindow_ = new RecordsWindow(recordStore_, prompter_, this);
        // 查验 reads the radio on this window's port, logged in with its dealer password.
        recordsWindow_->setRadioSession([this]() -> std::optional<Session> {
            // Put together each time it is asked for, so a change of port or password after the
            // window was opened is followed.
            return Session{Port(), dealerPasswordEdit->text()};
        });
        // Beside the main window, whose buttons stay in reach; its frame is taken to be as thick
        // as the main window's.
        const QSize frameExtra = frameGeometry().size() - size();
        // A strip of a few rows beside the main window shows nothing: half its size at least, else
        // it opens on the screen over the main window.
        const QSize smallest = (recordsWindow_->size() / 2).expandedTo(recordsWindow_->minimumSizeHint());
        // All sizes passed here include the frame, because the place returned is that of the
        // framed window. An empty rectangle means that no side has room for even the smallest
        // size.
        const QRect place = ui::BesideWindow(frameGeometry(), recordsWindow_->size() + frameExtra,
                                             screen()->availableGeometry(), smallest + frameExtra);
        // Where no side has room, the window system would place it, not always on the screen.
        const QRect framed = place.isEmpty() ? ui::OnScreen(recordsWindow_->size() + frameExtra,
                                                            screen()->availableGeometry())
                                             : place;
        recordsWindow_->resize(framed.size() - frameExtra);
        recordsWindow_->move(framed.topLeft());
    } else {
        recordsWindow_->refresh();
    }
    // Minimised or behind the main window: back in front, restored.
    recordsWindow_->setWindowState((recordsWindow_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    recordsWindow_->show();
    recordsWindow_->raise();
    recordsWindow_->activateWindow();
}

// The pointers are kept as given; a null one leaves its button without effect.
void MainWindow::setDialogs(QDialog *dealerPasswordDialog, QDialog *apnDialog, QDialog *gpsDialog)
{
    dealerPasswordDialog_ = dealerPasswordDialog;
    apnDialog_ = apnDialog;
    gpsDialog_ = gpsDialog;
}

// Taken from the item's data, not its text, which carries a suffix when the port is away. With
// nothing selected the result is an empty string.
QString MainWindow::Port() const
{
    return portBox->currentData().toString();
}

// Built from the controls at each call, so a caller that needs the present values should ask again
// rather than keep the result.
Login MainWindow::login() const
{
    return {Port(), dealerPasswordEdit->text()};
}

// A snapshot of the controls with the texts exactly as typed; nothing is checked or trimmed here.
// The new dealer password counts only together with setNewDealerPassword, as writeSettings tests
// it.
MainSettings MainWindow::Fields() const
{
    MainSettings f;
    f.ip = {ipEdits[0]->text(), ipEdits[1]->text(), ipEdits[2]->text(), ipEdits[3]->text()};
    f.account = accountEdit->text();
    f.password = accountPasswordEdit->text();
    f.phoneOn = phoneOnButton->isChecked();
    f.dealerPassword = dealerPasswordEdit->text();
    f.setNewDealerPassword = newDealerPasswordCheck->isChecked();
    f.newDealerPassword = newDealerPasswordEdit->text();
    return f;
}

// Receives what a read returned. The whole result is kept for readSettings' test before the
// controls are filled; s.ip must hold four parts.
void MainWindow::Show(const ReadMainSettingsResult &s)
{
    lastRead_ = s;
    const QList<QLineEdit *> octets{ipEdits[0], ipEdits[1], ipEdits[2], ipEdits[3]};
    for (int k = 0; k < 4; ++k)
        octets[k]->setText(s.ip[k]);
    accountEdit->setText(s.account);
    accountPasswordEdit->setText(s.password);
    // With no phone state returned, the buttons keep their setting. Checking one unchecks the
    // other, so only the one that applies is set.
    if (s.phoneOn)
        (*s.phoneOn ? phoneOnButton : phoneOffButton)->setChecked(true);
    // Setting the same text again would still move the cursor and drop the selection and the undo
    // history, so an unchanged password is left alone.
    if (dealerPasswordEdit->text() != s.dealerPassword)
        dealerPasswordEdit->setText(s.dealerPassword);
}

// To be set before the progress it applies to: QProgressBar ignores a value outside its range, so
// a step above the old maximum would not show.
void MainWindow::SetProgressMax(int max)
{
    progressBar->setMaximum(max);
}

void MainWindow::SetProgress(int progress)
{
    progressBar->setValue(progress);
}

} // namespace xiema
