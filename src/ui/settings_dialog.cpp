/*
 * Gives the settings dialogs one frame, one button shape and one way to run a radio operation.
 * RunOperation builds the operation around the pressed button, a message box and the main window's
 * radio, then runs it. While running_ is above zero, a request to close is only noted in
 * closeRequested_, and the run that brings the count back to zero carries it out.
 */
#include "ui/settings_dialog.h"

#include "ui/field_input.h"
#include "ui/form_style.h"
#include "ui/main_window.h"
#include "ui/prompter.h"
#include "radio/port_causes.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace xiema {

SettingsDialog::SettingsDialog(MainWindow &mainWindow, const QString &caption, int left, int top, int width, int height)
    : QDialog(&mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::MSWindowsFixedSizeDialogHint),
      main_(mainWindow)
{
    setWindowTitle(caption);
    setModal(true);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setGeometry(left, top, width, height);
    setFixedSize(width, height);
    ui::PaintWindowGreen(this);
}

QPushButton *SettingsDialog::MakeButton(const QString &caption, int left, int top)
{
    auto *button = ui::Place(new QPushButton(caption, this), left, top, 57, 41, 19);
    // Enter belongs to the fields' own rules, never to a default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void SettingsDialog::RunOperation(QPushButton *button, const std::function<Operation(const OperationUi &)> &make)
{
    OperationUi u;
    u.setButtonEnabled = [button](bool on) { button->setEnabled(on); };
    u.show = [this](const QString &text) { main_.prompter().showMessage(this, text); };
    u.causeLine = CauseLine;
    // A count, not a flag: if one run starts inside another, the end of the inner one must not let
    // the dialog close.
    ++running_;
    RunTransaction(main_.radio(), make(u));
    --running_;
    if (running_ == 0 && closeRequested_) {
        closeRequested_ = false;
        done(QDialog::Rejected);
    }
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    closeRequested_ = false;
    // Done here and not in the constructor, where a subclass's overrides and controls do not exist
    // yet.
    clearFields();
    ui::FocusField(FirstField());
}

void SettingsDialog::closeEvent(QCloseEvent *event)
{
    if (running_ > 0) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SettingsDialog::keyPressEvent(QKeyEvent *event)
{
    // The dialogs have no cancel key: Escape does not close them.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SettingsDialog::reject()
{
    // QDialog::closeEvent also ends in reject(), but reject() can be called without a close event,
    // so it needs its own test.
    if (running_ > 0) {
        closeRequested_ = true;
        return;
    }
    QDialog::reject();
}

} // namespace xiema
