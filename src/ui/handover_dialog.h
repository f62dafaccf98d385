#pragma once
// The documents an order is handed over with, from the fleet window (a report) or the records
// window (a selection): the delivery list and the labels, saved as PDF or printed through the
// system's print dialog.
#include "documents/delivery_list.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace xiema {

namespace ui {
class Prompter;
}

class HandoverDialog : public QDialog {
    Q_OBJECT
public:
    // `radios`: those done; `order`: the name the list starts with (the sheet or the shared job).
    HandoverDialog(QList<documents::HandoverRadio> radios, const QString &order, const ui::Prompter &prompter,
                   QWidget *parent = nullptr);

    // The buttons' bodies once a file is chosen; false after a message.
    bool saveListTo(const QString &path);
    bool saveLabelsTo(const QString &path);
    void printList();
    void printLabels();

private:
    const ui::Prompter &prompter_;
    QLabel *countLabel;
    QLineEdit *orderEdit;
    QComboBox *labelSizeBox;
    QPushButton *saveListButton, *printListButton, *saveLabelsButton, *printLabelsButton, *closeButton;

    documents::DeliveryHeading heading() const;
    // The size chosen or typed; a message and nothing when it is no size.
    std::optional<QSizeF> labelSize();
    // Nothing can be set without a Chinese font: said once, then nothing is made.
    bool fontReady();

    const QList<documents::HandoverRadio> radios_;
};

} // namespace xiema
