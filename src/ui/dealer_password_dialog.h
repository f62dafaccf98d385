#pragma once
// The dealer password dialog: old password to log in, new password to store.
#include "radio/dealer_password.h"
#include "ui/settings_dialog.h"

class QLabel;
class QLineEdit;

namespace xiema {

class DealerPasswordDialog : public SettingsDialog, public DealerPasswordView {
public:
    explicit DealerPasswordDialog(MainWindow &mainWindow);

    void changePassword();
    void cancel();

    QString Port() const override;
    DealerPasswordChange Fields() const override;
    void EmptyFields() override;
    // The main window logs in with the radio's new password from now on.
    void PasswordChanged(const QString &kept) override;

protected:
    void clearFields() override;
    QWidget *FirstField() const override;

private:
    QLabel *oldPasswordLabel, *newPasswordLabel;
    QLineEdit *oldPasswordEdit, *newPasswordEdit;
    QPushButton *changeButton, *cancelButton;
};

} // namespace xiema
