/*
 * Declares a dialog that is both a settings window and the view a GPS operation works on, so the
 * operation needs to know nothing of the widgets.
 */
#pragma once
// The GPS dialog: server address and port, terminal phone number and terminal ID.
#include "radio/gps_settings.h"
#include "ui/settings_dialog.h"

class QLabel;
class QLineEdit;

namespace xiema {

class GpsDialog : public SettingsDialog, public GpsView {
public:
    explicit GpsDialog(MainWindow &mainWindow);

    void writeSettings();
    void readSettings();

    QString Port() const override;
    QString LoginPassword() const override;
    GpsSettings Fields() const override;
    void Show(const GpsSettings &settings) override;

protected:
    void clearFields() override;
    QWidget *FirstField() const override;

private:
    // The controls are created with this dialog as parent, so Qt deletes them with it.
    QLabel *serverAddressLabel, *serverPortLabel, *terminalPhoneLabel, *terminalIdLabel;
    QLineEdit *serverAddressEdit, *serverPortEdit, *terminalPhoneEdit, *terminalIdEdit;
    QPushButton *writeButton, *readButton;
};

} // namespace xiema
