/*
 * Lays out two labelled edits and two buttons, then acts as the view of the recorded APN
 * operations. A click runs writeSettings or readSettings, which pass the dialog to the operation
 * through RunOperation; the operation can then ask back for the port, the login password and the
 * field texts, or show what it read. Port and login password are fetched from the main window when
 * asked for, so no copy is kept here that could go stale.
 */
#include "ui/apn_dialog.h"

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

ApnDialog::ApnDialog(MainWindow &mainWindow) : SettingsDialog(mainWindow, QStringLiteral("APN设置"), 524, 317, 544, 233)
{
    nameLabel = MakeLabel(this, QStringLiteral("APN名称:"), 32, 41, 86, 21, 21);
    passwordLabel = MakeLabel(this, QStringLiteral("APN密码:"), 32, 81, 86, 21, 21);
    // The edits start after the labels as the font draws them, their right edge kept: at 117 they
    // covered the labels' colons.
    const int fieldLeft = std::max(nameLabel->geometry().right(), passwordLabel->geometry().right()) + 8;
    // The right edge stays at 510 however wide the labels turn out. A label ending at 130 puts the
    // edits at 138 with a width of 372, so a longer label makes them narrower and does not push
    // them to the right.
    const int fieldRight = 117 + 393;
    nameEdit = Place(new QLineEdit(this), fieldLeft, 43, fieldRight - fieldLeft, 27, 19);
    passwordEdit = Place(new QLineEdit(this), fieldLeft, 83, fieldRight - fieldLeft, 27, 19);
    writeButton = MakeButton(QStringLiteral("写入"), 120, 144);
    readButton = MakeButton(QStringLiteral("读取"), 360, 144);
    ui::NameControls({{nameLabel, "nameLabel"},
                      {passwordLabel, "passwordLabel"},
                      {nameEdit, "nameEdit"},
                      {passwordEdit, "passwordEdit"},
                      {writeButton, "writeButton"},
                      {readButton, "readButton"}});
    setTabOrder(nameEdit, passwordEdit);
    setTabOrder(passwordEdit, writeButton);
    setTabOrder(writeButton, readButton);

    // The key rule may move the focus on from the name to the password. The password's own handler
    // passes null instead, so there the focus stays.
    ui::BindKeyPress(nameEdit, [this](QChar &key) { ui::ApplyKeyRule(nameEdit, rules::ApnName, passwordEdit, key); });
    ui::BindKeyPress(passwordEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(passwordEdit, rules::ApnPassword, nullptr, key); });
    connect(writeButton, &QPushButton::clicked, this, [this] { writeSettings(); });
    connect(readButton, &QPushButton::clicked, this, [this] { readSettings(); });
}

void ApnDialog::clearFields()
{
    nameEdit->clear();
    passwordEdit->clear();
}

QWidget *ApnDialog::FirstField() const
{
    return nameEdit;
}

void ApnDialog::writeSettings()
{
    RunOperation(writeButton, [this](const OperationUi &u) {
        return RecordedApnWrite(*this, u, main_.records());
    });
}

void ApnDialog::readSettings()
{
    RunOperation(readButton, [this](const OperationUi &u) {
        // The predicate is true when both edits are empty; a name without a password still counts
        // as something held.
        return ui::TellingWhenNothingHeld(
            RecordedApnRead(*this, u, main_.records()),
            [this] { return nameEdit->text().isEmpty() && passwordEdit->text().isEmpty(); });
    });
}

QString ApnDialog::Port() const
{
    return main_.login().port;
}

QString ApnDialog::LoginPassword() const
{
    return main_.login().dealerPassword;
}

ApnSettings ApnDialog::Fields() const
{
    return {nameEdit->text(), passwordEdit->text()};
}

void ApnDialog::Show(const ApnSettings &s)
{
    nameEdit->setText(s.name);
    passwordEdit->setText(s.password);
}

} // namespace xiema
