#pragma once
// What the three settings dialogs share: fixed frame, green background, the main window's radio
// link, and closing that waits for a running operation to end.
#include "radio/main_settings.h"

#include <QDialog>

class QPushButton;

namespace xiema {

class MainWindow;

class SettingsDialog : public QDialog {
public:
    SettingsDialog(MainWindow &mainWindow, const QString &caption, int left, int top, int width, int height);

protected:
    // Empties the fields each time the dialog is shown.
    virtual void clearFields() = 0;
    // The field that has the focus when the dialog opens.
    virtual QWidget *FirstField() const = 0;
    // Runs an operation of the dialog; a close asked for meanwhile happens when it has ended.
    void RunOperation(QPushButton *button, const std::function<Operation(const OperationUi &)> &make);
    QPushButton *MakeButton(const QString &caption, int left, int top);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

    MainWindow &main_;

private:
    int running_ = 0;
    bool closeRequested_ = false;
};

} // namespace xiema
