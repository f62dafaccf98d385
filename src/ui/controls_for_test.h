/*
 * Copies a window's widget pointers into a plain struct, so that a test reaches them by name. The
 * overloads of Controls pick the struct from the window's type, and the struct's default member
 * initialisers do the copying through a reference that its constructor binds first. The struct
 * owns nothing: it is a snapshot of pointers, usable while the window and its widgets live. A
 * control added to a window has to be added to its struct too before tests can reach it.
 */
#pragma once
// A window's controls for the tests and benchmarks that type, click and read as the operator
// does: Controls(window).accountEdit. The program never includes this; its windows exchange
// values, not each other's widgets.
#include "ui/apn_dialog.h"
#include "ui/dealer_password_dialog.h"
#include "ui/fleet_window.h"
#include "ui/gps_dialog.h"
#include "ui/main_window.h"
#include "ui/records_window.h"
#include "ui/shared_settings_form.h"

namespace xiema {

// The pointers are copied when the struct is built and are not refreshed. If the window replaced a
// widget afterwards, a struct made earlier would still point to the old one, so take a new struct
// after such a change.
struct MainWindowControls {
    explicit MainWindowControls(const MainWindow &w) : window(w) {}
    // Has to stay above the pointers. Members are initialised in the order of their declaration,
    // and the initialisers below read through this reference.
    const MainWindow &window;
    QLabel *titleLabel = window.titleLabel, *dealerPasswordLabel = window.dealerPasswordLabel,
           *portLabel = window.portLabel, *ipLabel = window.ipLabel, *accountLabel = window.accountLabel,
           *accountPasswordLabel = window.accountPasswordLabel, *phoneLabel = window.phoneLabel,
           *progressLabel = window.progressLabel;
    // Copying the array copies its pointers: the array is the struct's own, while the labels in it
    // are the window's.
    std::array<QLabel *, 3> ipDots = window.ipDots;
    QLineEdit *dealerPasswordEdit = window.dealerPasswordEdit, *accountEdit = window.accountEdit,
              *accountPasswordEdit = window.accountPasswordEdit, *newDealerPasswordEdit = window.newDealerPasswordEdit;
    std::array<QLineEdit *, 4> ipEdits = window.ipEdits;
    QComboBox *portBox = window.portBox;
    QPushButton *writeButton = window.writeButton, *readButton = window.readButton, *clearButton = window.clearButton,
                *dealerPasswordButton = window.dealerPasswordButton, *apnButton = window.apnButton,
                *gpsButton = window.gpsButton, *fleetButton = window.fleetButton, *backupButton = window.backupButton,
                *restoreButton = window.restoreButton, *recordsButton = window.recordsButton;
    QGroupBox *phoneGroup = window.phoneGroup;
    QRadioButton *phoneOnButton = window.phoneOnButton, *phoneOffButton = window.phoneOffButton;
    QCheckBox *newDealerPasswordCheck = window.newDealerPasswordCheck;
    QProgressBar *progressBar = window.progressBar;
};

// The dialog is taken as const, yet its widgets can be typed into and clicked. Constness makes the
// pointer members const and not the widgets they point to, so a test needs no mutable access to
// the dialog itself.
struct ApnDialogControls {
    explicit ApnDialogControls(const ApnDialog &d) : dialog(d) {}
    const ApnDialog &dialog;
    QLabel *nameLabel = dialog.nameLabel, *passwordLabel = dialog.passwordLabel;
    QLineEdit *nameEdit = dialog.nameEdit, *passwordEdit = dialog.passwordEdit;
    QPushButton *writeButton = dialog.writeButton, *readButton = dialog.readButton;
};

struct GpsDialogControls {
    explicit GpsDialogControls(const GpsDialog &d) : dialog(d) {}
    const GpsDialog &dialog;
    QLabel *serverAddressLabel = dialog.serverAddressLabel, *serverPortLabel = dialog.serverPortLabel,
           *terminalPhoneLabel = dialog.terminalPhoneLabel, *terminalIdLabel = dialog.terminalIdLabel;
    QLineEdit *serverAddressEdit = dialog.serverAddressEdit, *serverPortEdit = dialog.serverPortEdit,
              *terminalPhoneEdit = dialog.terminalPhoneEdit, *terminalIdEdit = dialog.terminalIdEdit;
    QPushButton *writeButton = dialog.writeButton, *readButton = dialog.readButton;
};

struct DealerPasswordDialogControls {
    explicit DealerPasswordDialogControls(const DealerPasswordDialog &d) : dialog(d) {}
    const DealerPasswordDialog &dialog;
    QLabel *oldPasswordLabel = dialog.oldPasswordLabel, *newPasswordLabel = dialog.newPasswordLabel;
    QLineEdit *oldPasswordEdit = dialog.oldPasswordEdit, *newPasswordEdit = dialog.newPasswordEdit;
    QPushButton *changeButton = dialog.changeButton, *cancelButton = dialog.cancelButton;
};

// Serves a form standing alone as well as the one inside the fleet window, where
// FleetWindowControls holds it as `shared`.
struct SharedSettingsFormControls {
    explicit SharedSettingsFormControls(const SharedSettingsForm &f) : form(f) {}
    const SharedSettingsForm &form;
    QGroupBox *mainGroup = form.mainGroup, *apnGroup = form.apnGroup, *gpsGroup = form.gpsGroup;
    std::array<QLineEdit *, 4> ipEdits = form.ipEdits;
    QRadioButton *phoneOnButton = form.phoneOnButton, *phoneOffButton = form.phoneOffButton;
    QLineEdit *apnNameEdit = form.apnNameEdit, *apnPasswordEdit = form.apnPasswordEdit,
              *gpsAddressEdit = form.gpsAddressEdit, *gpsPortEdit = form.gpsPortEdit;
    // Asks the form again at each call, unlike the copied pointers, so a test can type into the
    // edits and then read the resulting profile from the same struct.
    FleetProfile profile() const { return form.profile(); }
};

struct FleetWindowControls {
    explicit FleetWindowControls(const FleetWindow &w) : window(w) {}
    const FleetWindow &window;
    QLineEdit *dealerPasswordEdit = window.dealerPasswordEdit;
    QPushButton *loadProfileButton = window.loadProfileButton, *saveProfileButton = window.saveProfileButton;
    // Dereferences the window's form pointer, so the form has to exist by now. FleetWindow creates
    // it in buildControls, which its constructor calls, and a fully built window therefore meets
    // this.
    SharedSettingsFormControls shared{*window.shared};
    QPushButton *loadCsvButton = window.loadCsvButton, *reportButton = window.reportButton;
    QLabel *csvLabel = window.csvLabel, *notesLabel = window.notesLabel, *totalsLabel = window.totalsLabel,
           *planLabel = window.planLabel, *heldRowsLabel = window.heldRowsLabel;
    QLineEdit *reportEdit = window.reportEdit, *sharedJobEdit = window.sharedJobEdit;
    QTableView *rowsTable = window.rowsTable;
    // The model set on rowsTable. A test can ask it for cell texts by row and column without the
    // view having to draw them.
    FleetRowsModel *rowsModel = window.rowsModel;
    QListWidget *portList = window.portList;
    QTableWidget *lanesTable = window.lanesTable;
    QPushButton *startAllButton = window.startAllButton, *stopButton = window.stopButton;
    QCheckBox *automaticCheck = window.automaticCheck, *fastCheck = window.fastCheck;
};

// Holds the model beside the table as the fleet struct does, so rows can be checked without
// scrolling the view.
struct RecordsWindowControls {
    explicit RecordsWindowControls(const RecordsWindow &w) : window(w) {}
    const RecordsWindow &window;
    QLineEdit *searchEdit = window.searchEdit, *serialEdit = window.serialEdit;
    QCheckBox *dateCheck = window.dateCheck;
    QDateEdit *fromDateEdit = window.fromDateEdit, *toDateEdit = window.toDateEdit;
    QComboBox *outcomeBox = window.outcomeBox, *operationBox = window.operationBox;
    QPushButton *refreshButton = window.refreshButton, *exportButton = window.exportButton;
    QTableView *recordsTable = window.recordsTable;
    RecordsModel *recordsModel = window.recordsModel;
    QLabel *countLabel = window.countLabel, *errorLabel = window.errorLabel;
};

// The returned struct keeps a reference to `w`, so `w` must outlive it. A temporary window would
// leave the reference and the copied pointers dangling after the full expression.
inline MainWindowControls Controls(const MainWindow &w)
{
    return MainWindowControls(w);
}
inline ApnDialogControls Controls(const ApnDialog &d)
{
    return ApnDialogControls(d);
}
inline GpsDialogControls Controls(const GpsDialog &d)
{
    return GpsDialogControls(d);
}
inline DealerPasswordDialogControls Controls(const DealerPasswordDialog &d)
{
    return DealerPasswordDialogControls(d);
}
// For the form of a fleet window, Controls(fleetWindow).shared gives the same widgets.
inline SharedSettingsFormControls Controls(const SharedSettingsForm &f)
{
    return SharedSettingsFormControls(f);
}
inline FleetWindowControls Controls(const FleetWindow &w)
{
    return FleetWindowControls(w);
}
inline RecordsWindowControls Controls(const RecordsWindow &w)
{
    return RecordsWindowControls(w);
}

} // namespace xiema
