#pragma once
// The GPS dialog: server address and port, terminal phone number and terminal ID.
#include "gps_ops.h"
#include "settings_dialog.h"

class QLabel;
class QLineEdit;

namespace xiema {

class TForm5 : public SettingsDialog, public GpsView {
public:
    explicit TForm5(TForm1 &form1);

    QLabel *Label11, *Label13, *Label16, *Label1;
    QLineEdit *t9, *t10, *t11, *t12;
    QPushButton *Button1, *Button2;

    void Button1Click();
    void Button2Click();

    QString Port() const override;
    QString LoginPassword() const override;
    GpsSettings Fields() const override;
    void Show(const GpsSettings &settings) override;

protected:
    void FormShow() override;
    QWidget *FirstField() const override;
};

} // namespace xiema
