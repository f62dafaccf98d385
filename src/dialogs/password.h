#pragma once
// The dealer password dialog: old password to log in, new password to store.
#include "password_ops.h"
#include "settings_dialog.h"

class QLabel;
class QLineEdit;

namespace xiema {

class TForm2 : public SettingsDialog, public DealerPasswordView {
public:
    explicit TForm2(TForm1 &form1);

    QLabel *Label9, *Label1;
    QLineEdit *Edit1, *Edit2;
    QPushButton *Button1, *Button2;

    void Button1Click();
    void Button2Click();

    QString Port() const override;
    DealerPasswordChange Fields() const override;
    void EmptyFields() override;

protected:
    void FormShow() override;
    QWidget *FirstField() const override;
};

} // namespace xiema
