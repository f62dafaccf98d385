/*
 * Takes the old and the new dealer password and runs the recorded change through RunOperation,
 * with the dialog as the operation's view. The port comes from the main window, but the password
 * to log in with is the one typed here. When the operation reports the change, the kept password
 * is handed on to the main window.
 */
#include "ui/dealer_password_dialog.h"

#include "ui/field_input.h"
#include "ui/form_style.h"
#include "ui/main_window.h"
#include "records/recorded_operations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace xiema {

using ui::MakeLabel;
using ui::Place;

DealerPasswordDialog::DealerPasswordDialog(MainWindow &mainWindow)
    : SettingsDialog(mainWindow, QStringLiteral("经销商密码修改"), 572, 274, 470, 287)
{
    oldPasswordLabel = MakeLabel(this, QStringLiteral("旧密码:"), 72, 56, 74, 21, 21);
    newPasswordLabel = MakeLabel(this, QStringLiteral("新密码:"), 72, 104, 74, 21, 21);
    oldPasswordEdit = Place(new QLineEdit(this), 157, 56, 209, 27, 19);
    // Only the old password goes through MaskWithStars; the new one stays readable while it is
    // typed, since there is no second field to confirm it in.
    ui::MaskWithStars(oldPasswordEdit);
    newPasswordEdit = Place(new QLineEdit(this), 157, 104, 209, 27, 19);
    changeButton = MakeButton(QStringLiteral("修改"), 96, 171);
    cancelButton = MakeButton(QStringLiteral("取消"), 288, 171);
    ui::NameControls({{oldPasswordLabel, "oldPasswordLabel"},
                      {newPasswordLabel, "newPasswordLabel"},
                      {oldPasswordEdit, "oldPasswordEdit"},
                      {newPasswordEdit, "newPasswordEdit"},
                      {changeButton, "changeButton"},
                      {cancelButton, "cancelButton"}});
    setTabOrder(oldPasswordEdit, newPasswordEdit);
    setTabOrder(newPasswordEdit, changeButton);
    setTabOrder(changeButton, cancelButton);

    ui::BindKeyPress(oldPasswordEdit, [this](QChar &key) {
        ui::ApplyKeyRule(oldPasswordEdit, rules::OldDealerPassword, newPasswordEdit, key);
    });
    // The null means no field follows: a rule that asks for the focus to move leaves it here,
    // whereas the old password's handler moves it to this edit.
    ui::BindKeyPress(newPasswordEdit,
                     [this](QChar &key) { ui::ApplyKeyRule(newPasswordEdit, rules::NewDealerPassword, nullptr, key); });
    connect(changeButton, &QPushButton::clicked, this, [this] { changePassword(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void DealerPasswordDialog::clearFields()
{
    oldPasswordEdit->clear();
    newPasswordEdit->clear();
}

QWidget *DealerPasswordDialog::FirstField() const
{
    return oldPasswordEdit;
}

// The button goes along to RunOperation, and the change runs against this dialog as its view and
// the main window's records.
void DealerPasswordDialog::changePassword()
{
    RunOperation(changeButton, [this](const OperationUi &u) {
        return RecordedDealerPasswordChange(*this, u, main_.records());
    });
}

void DealerPasswordDialog::cancel()
{
    close();
}

QString DealerPasswordDialog::Port() const
{
    return main_.login().port;
}

DealerPasswordChange DealerPasswordDialog::Fields() const
{
    return {oldPasswordEdit->text(), newPasswordEdit->text()};
}

// Does the same as clearFields but belongs to the public view interface, which the operation can
// call; clearFields is the dialog's protected hook. A field added to the dialog has to be emptied
// in both.
void DealerPasswordDialog::EmptyFields()
{
    oldPasswordEdit->clear();
    newPasswordEdit->clear();
}

void DealerPasswordDialog::PasswordChanged(const QString &kept)
{
    main_.keepDealerPassword(kept);
}

} // namespace xiema
