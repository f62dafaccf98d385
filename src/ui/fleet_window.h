#pragma once
// The fleet window: the settings every radio shares, the radios' rows from a CSV, and one lane
// per chosen port. The lanes write on their own threads; the window only listens to them.
#include "configuration/configuration.h"
#include "fleet/fleet_plan.h"
#include "ui/fleet_rows_model.h"
#include "fleet/fleet_run.h"
#include "ui/shared_settings_form.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTableWidget;
class QVBoxLayout;

namespace xiema {

class OrderProgress;
class PortWatcher;
class RecordKeeper;

namespace ui {
class Prompter;
}

class FleetWindow : public QWidget {
    Q_OBJECT
public:
    // Each radio of a run leaves its record with `records`; the waits, the shared job's server
    // and this bench's name are the configuration's.
    FleetWindow(RecordKeeper &records, const Configuration &configuration, const ui::Prompter &prompter,
                QWidget *parent = nullptr);
    ~FleetWindow() override;

    // The columns of the lanes' table.
    enum LaneColumn { PortColumn, StateColumn, StartColumn };

    // The dealer password the lanes log in with; the main window's, each time it opens this window.
    void setDealerPassword(const QString &password);

    void loadProfile();
    void saveProfile();
    void loadCsv();
    void chooseReport();
    // The delivery list and labels of the report named (after a run, or any report).
    void showHandover();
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
    static QString LaneStateText(LaneState state, const QString &text);

signals:
    // Each time the window has closed.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    RecordKeeper &records_;
    const Configuration configuration_;
    const ui::Prompter &prompter_;
    QLineEdit *dealerPasswordEdit;
    QPushButton *loadProfileButton, *saveProfileButton;
    SharedSettingsForm *shared;

    QPushButton *loadCsvButton, *reportButton;
    QLabel *csvLabel, *notesLabel, *totalsLabel;
    // Where the rows were read (the sheet, or the CSV's separator) and what keeps them from radios.
    QLabel *planLabel;
    QLineEdit *reportEdit;
    QPushButton *handoverButton;
    // A job shared with other benches through the server of [records] database=: each row is
    // claimed there before its radio is written. Empty: this bench alone.
    QLineEdit *sharedJobEdit;
    // The shared job's rows held by a bench (one that died or failed mid-radio among them).
    QLabel *heldRowsLabel;
    // A held row of the plan released by the radio the operator put on one of the lanes' ports.
    QWidget *releaseBar;
    QComboBox *heldRowBox, *releasePortBox;
    QPushButton *releaseButton;
    QTableView *rowsTable;
    FleetRowsModel *rowsModel;
    // The order as a bar, its pace and time left; a shared job's whole and this bench's share.
    OrderProgress *orderProgress;

    QListWidget *portList;
    QTableWidget *lanesTable;
    QPushButton *startAllButton, *stopButton;
    QCheckBox *automaticCheck;
    // Each wait after a frame ends with the radio's reply; starts as [link] waits= says.
    QCheckBox *fastCheck;
    // 扫码: each radio is written only after its number is scanned. A barcode scanner types the
    // number into scanEdit, then Enter; the scan goes to the lane scanLabel names.
    QCheckBox *scanCheck;
    QLineEdit *scanEdit;
    QLabel *scanLabel;
    // The lane the operator picked for the next scan (by clicking it); -1: the first waiting.
    int scanLane_ = -1;
    // The scanned number for the lane scanLabel names; the lane waiting for a number that the
    // next scan goes to, or -1.
    void takeScan(const QString &text);
    int scanTarget() const;
    void showScanTarget(const QString &refusal = {});

    void buildControls();
    void buildLoginRow(QVBoxLayout *top);
    // The sheet's name, its notes and plan, and its rows.
    void buildRowsArea(QVBoxLayout *top);
    void buildTotalsRow(QVBoxLayout *top);
    void buildReportRow(QVBoxLayout *top);
    void buildSharedJobRow(QVBoxLayout *top);
    // The ports to choose from beside the lanes on the chosen ones.
    void buildLanes(QVBoxLayout *top);
    void buildLaneButtons(QVBoxLayout *lanesColumn);
    void buildScanBar(QVBoxLayout *lanesColumn);
    void connectControls();
    void bindKeys();
    // A run whose lanes are the chosen ports and whose rows are the checked plan; false after a message.
    bool prepareRun();
    // The rows, the totals and the lanes shown as the new run changes them.
    void followRun(FleetRun *run);
    // A start button on each lane: it starts the lane, or writes again a row the radio holds part of.
    void addLaneButtons(FleetRun *run);
    // The rows as planned, each shown done when the report already says so.
    void fillRows(const QList<FleetRow> &rows);
    void showLane(int lane);
    void showLanesOfChosenPorts();
    void showTotals();
    // The plan's notes (columns left out) above the rows; hidden when there are none.
    void showNotes(const QList<PlanProblem> &notes);
    // The rows' plan as the command line's check tells it: the sheet or separator, and the rows'
    // problems (the profile's own are told when it is checked).
    void showPlanSummary(const QString &path);
    void runFinished();
    void showHeldRows();
    // The plan's held rows and the lanes' ports to release them with, the operator's choice kept.
    void fillReleaseBar(const QList<int> &heldRows);
    // The row chosen, read on the radio of the port chosen: done, free, or still held, as the
    // radio decides; the outcome is told in one message.
    void releaseHeldRow();
    // Fields, files and ports are fixed while radios are being written.
    void lockWhileBusy();
    void markChanged();

    std::unique_ptr<FleetRun> run_;
    // The shared job's rows that were held when the run was prepared.
    QList<HeldRow> heldAtStart_;
    // The run's rows by key, and the terminal phones several of them write: for a release.
    QHash<QString, int> rowOfKey_;
    QSet<QString> sharedPhones_;
    // A radio is being read for a release: the window takes no input meanwhile.
    bool releasing_ = false;
    QList<FleetRow> rows_;
    QString csvPath_;
    bool changedSinceRun_ = true;
    // Every port the operator has ticked and not unticked, present or not.
    QSet<QString> chosenNames_;
    bool closeWhenFinished_ = false;
    PortWatcher *watcher_ = nullptr;
};

} // namespace xiema
