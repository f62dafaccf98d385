#pragma once
// The APN dialog: APN name and password, written and checked, or read.
#include "apn_ops.h"
#include "settings_dialog.h"

class QLabel;
class QLineEdit;

namespace xiema {

class TForm4 : public SettingsDialog, public ApnView {
public:
    explicit TForm4(TForm1 &form1);

    QLabel *Label14, *Label15;
    QLineEdit *t1, *t2;
    QPushButton *Button1, *Button2;

    void Button1Click();
    void Button2Click();

    QString Port() const override;
    QString LoginPassword() const override;
    ApnSettings Fields() const override;
    void Show(const ApnSettings &settings) override;

protected:
    void FormShow() override;
    QWidget *FirstField() const override;
};

} // namespace xiema
