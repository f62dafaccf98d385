#pragma once
// The fleet window: the settings every radio shares, the radios' rows from a CSV, and one lane
// per chosen port. The lanes write on their own threads; the window only listens to them.
#include "fleet_plan.h"
#include "fleet_run.h"

#include <QSet>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace xiema {

class PortWatcher;

class FleetWindow : public QWidget {
public:
    explicit FleetWindow(QWidget *parent = nullptr);
    ~FleetWindow() override;

    QLineEdit *dealerPasswordEdit;
    QPushButton *loadProfileButton, *saveProfileButton;
    // Checkable: a part left unchecked is written to no radio.
    QGroupBox *mainGroup, *apnGroup, *gpsGroup;
    std::array<QLineEdit *, 4> ipEdits;
    QRadioButton *phoneOnButton, *phoneOffButton;
    QLineEdit *apnNameEdit, *apnPasswordEdit, *gpsAddressEdit, *gpsPortEdit;

    QPushButton *loadCsvButton, *reportButton;
    QLabel *csvLabel, *totalsLabel;
    QLineEdit *reportEdit;
    QTableWidget *rowsTable;
    enum RowColumn { LineColumn, AccountColumn, PhoneColumn, IdColumn, StatusColumn };

    QListWidget *portList;
    QTableWidget *lanesTable;
    enum LaneColumn { PortColumn, StateColumn, StartColumn };
    QPushButton *startAllButton, *stopButton;
    QCheckBox *automaticCheck;

    // The shared settings as typed; a password loaded from a file stays a reference to that file
    // while the field holds what the file said.
    FleetProfile profile() const;
    void showProfile(const FleetProfile &profile);

    void loadProfile();
    void saveProfile();
    void loadCsv();
    void chooseReport();
    // The button handlers' bodies, once a file is chosen; false after a message.
    bool loadProfileFrom(const QString &path);
    bool loadCsvFrom(const QString &path);

    QStringList chosenPorts() const;
    void setPortChosen(const QString &port, bool chosen);
    void refreshPorts();

    // Each checks the plan whole first when no run is ready; a plan with problems shows them all
    // in one message and nothing is sent.
    void startAll();
    void startLane(int lane);
    void setAutomatic(bool on);
    void stop();

    // The current run, if one was started; it lives until the next one replaces it.
    FleetRun *run() const { return run_.get(); }
    bool busy() const;
    // Closing was asked for while radios were being written: the window closes once they end.
    bool closing() const { return closeWhenFinished_; }
    // Called each time the window has closed.
    std::function<void()> OnClosed;

    static QString RowStatusText(RowStatus status, const QString &message);
    static QString LaneStateText(LaneState state, const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void bindKeys();
    // A run whose lanes are the chosen ports and whose rows are the checked plan; false after a message.
    bool prepareRun();
    void fillRows(const QList<FleetRow> &rows);
    void showRow(int row);
    void showLane(int lane);
    void showLanesOfChosenPorts();
    void showTotals();
    void runFinished();
    // Fields, files and ports are fixed while radios are being written.
    void lockWhileBusy();
    void markChanged();

    std::unique_ptr<FleetRun> run_;
    QList<FleetRow> rows_;
    QString csvPath_;
    // The file the APN password was loaded from, and what it said.
    QString apnPasswordFile_, apnPasswordFromFile_;
    bool changedSinceRun_ = true;
    // Every port the operator has ticked and not unticked, present or not.
    QSet<QString> chosenNames_;
    bool closeWhenFinished_ = false;
    PortWatcher *watcher_ = nullptr;
};

} // namespace xiema
