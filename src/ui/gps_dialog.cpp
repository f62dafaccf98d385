/*
 * Shows a radio's GPS settings in four fields and writes or reads them through recorded
 * operations. The dialog passes itself to the operation as its view: the operation can take the
 * field texts from Fields, fill them through Show, and ask Port and LoginPassword how to reach the
 * radio. Those two come from the main window, so the dialog holds no port or password of its own.
 * The base class's RunOperation runs what writeSettings and readSettings build.
 */
#include "ui/gps_dialog.h"

#include "ui/field_input.h"
#include "ui/form_style.h"
#include "ui/main_window.h"
#include "ui/nothing_held.h"
#include "records/recorded_operations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace xiema {

using ui::MakeLabel;
using ui::Place;

GpsDialog::GpsDialog(MainWindow &mainWindow) : SettingsDialog(mainWindow, QStringLiteral("GPS设置"), 512, 270, 570, 274)
{
    serverAddressLabel = MakeLabel(this, QStringLiteral("服务器地址:"), 24, 24, 116, 21, 21);
    serverPortLabel = MakeLabel(this, QStringLiteral("服务器端口:"), 24, 64, 116, 21, 21);
    terminalPhoneLabel = MakeLabel(this, QStringLiteral("终端手机号:"), 24, 104, 116, 21, 21);
    terminalIdLabel = MakeLabel(this, QStringLiteral("终端ID    :"), 24, 144, 119, 21, 21);
    serverAddressEdit = Place(new QLineEdit(this), 144, 24, 385, 27, 19);
    serverPortEdit = Place(new QLineEdit(this), 144, 64, 385, 27, 19);
    terminalPhoneEdit = Place(new QLineEdit(this), 144, 104, 385, 27, 19);
    writeButton = MakeButton(QStringLiteral("写入"), 136, 193);
    readButton = MakeButton(QStringLiteral("读取"), 360, 193);
    terminalIdEdit = Place(new QLineEdit(this), 144, 144, 385, 27, 19);
    ui::NameControls({{serverAddressLabel, "serverAddressLabel"},
                      {serverPortLabel, "serverPortLabel"},
                      {terminalPhoneLabel, "terminalPhoneLabel"},
                      {terminalIdLabel, "terminalIdLabel"},
                      {serverAddressEdit, "serverAddressEdit"},
                      {serverPortEdit, "serverPortEdit"},
                      {terminalPhoneEdit, "terminalPhoneEdit"},
                      {terminalIdEdit, "terminalIdEdit"},
                      {writeButton, "writeButton"},
                      {readButton, "readButton"}});
    // The terminal ID comes last in the tab order, though it sits above the buttons.
    setTabOrder(serverAddressEdit, serverPortEdit);
    // Each call puts its second widget right after its first, so the calls form a chain and must
    // stay in this order.
    setTabOrder(serverPortEdit, terminalPhoneEdit);
    setTabOrder(terminalPhoneEdit, writeButton);
    setTabOrder(writeButton, readButton);
    setTabOrder(readButton, terminalIdEdit);

    // Each rule is handed the field that follows, here the port after the address. The phone
    // number and the terminal ID pass nullptr because no field follows them in that chain.
    ui::BindKeyPress(serverAddressEdit, [this](QChar &key) {
        ui::ApplyKeyRule(serverAddressEdit, rules::GpsAddress, serverPortEdit, key);
    });
    ui::BindKeyPress(serverPortEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(serverPortEdit, rules::GpsPort, terminalPhoneEdit, key); });
    ui::BindKeyPress(terminalPhoneEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(terminalPhoneEdit, rules::TerminalPhone, nullptr, key); });
    ui::BindKeyPress(terminalIdEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(terminalIdEdit, rules::TerminalId, nullptr, key); });
    connect(writeButton, &QPushButton::clicked, this, [this] { writeSettings(); });
    connect(readButton, &QPushButton::clicked, this, [this] { readSettings(); });
}

void GpsDialog::clearFields()
{
    for (QLineEdit *field : {serverAddressEdit, serverPortEdit, terminalPhoneEdit, terminalIdEdit})
        field->clear();
}

QWidget *GpsDialog::FirstField() const
{
    return serverAddressEdit;
}

void GpsDialog::writeSettings()
{
    // The operation is built inside the callback because it needs the OperationUi that
    // RunOperation supplies for this button.
    RunOperation(writeButton, [this](const OperationUi &u) {
        return RecordedGpsWrite(*this, u, main_.records());
    });
}

void GpsDialog::readSettings()
{
    RunOperation(readButton, [this](const OperationUi &u) {
        // The test is passed as a function so that it sees the fields as they are when it is
        // called, not as they were when the operation was built. One non-empty field is enough for
        // the radio to count as holding something.
        return ui::TellingWhenNothingHeld(
            RecordedGpsRead(*this, u, main_.records()),
            [this] {
                const auto fields = {serverAddressEdit, serverPortEdit, terminalPhoneEdit, terminalIdEdit};
                return std::all_of(fields.begin(), fields.end(), [](QLineEdit *f) { return f->text().isEmpty(); });
            });
    });
}

QString GpsDialog::Port() const
{
    // Asked of the main window at each call, so a port picked there or a password changed there is
    // used by the next operation without being copied here.
    return main_.login().port;
}

QString GpsDialog::LoginPassword() const
{
    return main_.login().dealerPassword;
}

GpsSettings GpsDialog::Fields() const
{
    // The texts are given by position, so their order must follow the members of GpsSettings. They
    // are passed as typed, neither trimmed nor checked here.
    return {serverAddressEdit->text(), serverPortEdit->text(), terminalPhoneEdit->text(), terminalIdEdit->text()};
}

void GpsDialog::Show(const GpsSettings &s)
{
    // setText goes past the key presses, so the key rules bound in the constructor do not filter
    // what is shown here.
    serverAddressEdit->setText(s.address);
    serverPortEdit->setText(s.port);
    terminalPhoneEdit->setText(s.phone);
    terminalIdEdit->setText(s.id);
}

} // namespace xiema
