#pragma once
// The records window: which radio got what, when and from which bench. One search box, a date
// range, filters by outcome and operation, columns the store sorts, a record's full values on
// double-click, and an export of what is shown to a CSV that Excel on a Chinese PC opens right.
#include "documents/handover_report.h"
#include "radio/plain_views.h"
#include "records/record_store.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace xiema {

namespace ui {
class Prompter;
}

class RecordDialog;
class RecordsModel;

class RecordsWindow : public QWidget {
public:
    // The store and the prompter stay the caller's and must outlive the window; without a store
    // the window says so.
    RecordsWindow(RecordStore *store, const ui::Prompter &prompter, QWidget *parent = nullptr);

    // Where 查验 reads a radio: the main window's port and dealer password; none while they are
    // not set. Without a source the button stays disabled.
    void setRadioSession(std::function<std::optional<Session>()> session);
    // 查验: reads the radio and compares it with its record (by the number in the number filter,
    // else by the account it holds); the lines it showed.
    QStringList checkRadio();

    // The search and the dates wait for a pause in the typing this long before they ask the store.
    static constexpr int SearchPauseMs = 300;

    // The filters as a query; dates are the operator's local days, the store's times UTC.
    RecordQuery filters() const;
    // Asks the store again with the filters as they stand (records stored since appear).
    void refresh();
    // The full values of a shown row, in a read-only dialog.
    void showRecord(int row);
    // The dialog of the last double-click while it is open.
    RecordDialog *recordDialog() const;
    // Every record the filters find (not only the rows fetched so far), in the order shown.
    void exportRecords();
    // The export's body once a file is chosen; false after a message.
    bool exportTo(const QString &path);
    // The delivery list and labels of the radios selected (their records that wrote a radio in
    // full); a message when none is.
    void showHandover();
    QList<documents::HandoverRadio> selectedRadios() const;

private:
    QLineEdit *searchEdit;
    QLineEdit *serialEdit; // only the radio of this number (机身号)
    QCheckBox *dateCheck;
    QDateEdit *fromDateEdit, *toDateEdit;
    QComboBox *outcomeBox, *operationBox;
    QPushButton *refreshButton, *exportButton, *handoverButton, *checkButton;
    std::function<std::optional<Session>()> radioSession_;
    QTableView *recordsTable;
    RecordsModel *recordsModel;
    QLabel *countLabel, *errorLabel;

    void buildControls();
    void buildFilterBar(QVBoxLayout *top);
    void buildErrorLabel(QVBoxLayout *top);
    void buildRecordsTable(QVBoxLayout *top);
    void buildBottomBar(QVBoxLayout *top);
    void connectControls();
    void showCount();
    void showError(const QString &error);

    RecordStore *store_;
    const ui::Prompter &prompter_;
    QTimer *searchTimer_;
    QPointer<RecordDialog> recordDialog_;
};

} // namespace xiema
