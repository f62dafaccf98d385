#pragma once
// The APN dialog: APN name and password, written and checked, or read.
#include "radio/apn_settings.h"
#include "ui/settings_dialog.h"

class QLabel;
class QLineEdit;

namespace xiema {

class ApnDialog : public SettingsDialog, public ApnView {
public:
    explicit ApnDialog(MainWindow &mainWindow);

    void writeSettings();
    void readSettings();

    QString Port() const override;
    QString LoginPassword() const override;
    ApnSettings Fields() const override;
    void Show(const ApnSettings &settings) override;

protected:
    void clearFields() override;
    QWidget *FirstField() const override;

private:
    QLabel *nameLabel, *passwordLabel;
    QLineEdit *nameEdit, *passwordEdit;
    QPushButton *writeButton, *readButton;
};

} // namespace xiema
