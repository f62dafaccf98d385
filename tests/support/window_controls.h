/*
 * Gathers the widgets of a window, dialog or embedded form into a plain struct of pointers, for
 * use without access to the window's own members. Controls() picks the struct by the type it is
 * given; building the struct runs Control() for its names and, where a table's model is wanted,
 * ModelOf() on the view just found. All lookups happen at that moment, so the widgets must already
 * exist, and the first bad name ends the process through qFatal. The structs own nothing: they
 * hold a reference and raw pointers, and must not be used once the window is gone.
 */
#pragma once
// A window's controls for the tests and the benchmark that type, click and read as the operator
// does: Controls(window).accountEdit. Each is found by its object name, so a window may rename or
// regroup its members freely; a name missing, or two controls under one name, stops the run.
#include "ui/apn_dialog.h"
#include "ui/dealer_password_dialog.h"
#include "ui/fleet_rows_model.h"
#include "ui/fleet_window.h"
#include "ui/gps_dialog.h"
#include "ui/main_window.h"
#include "ui/records_model.h"
#include "ui/records_window.h"
#include "ui/shared_settings_form.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QtGlobal>
#include <array>

namespace xiema {

// The control of type T named `name` in root's own window: a dialog or window opened over it
// holds controls of the same names, which are not root's.
template <class T> T *Control(const QWidget &root, const QString &name)
{
    // Null until the first match, so it is both the result and the sign that a later match is a
    // duplicate. findChildren searches every depth below root, not root itself, and also accepts
    // classes derived from T.
    T *found = nullptr;
    for (T *candidate : root.findChildren<T *>(name)) {
        // window() is the nearest ancestor that is a window, or the widget itself if it is one.
        // For an embedded form, root.window() is the window that hosts it, so comparing with root
        // itself would wrongly skip all of the form's children.
        if (candidate->window() != root.window())
            continue;
        // Names need to be unique per type only: a QLabel and a QLineEdit may share one, since a
        // lookup sees just its own T. Without this check a test would silently drive whichever of
        // the two was found last.
        if (found)
            qFatal("two %s named %s in %s", T::staticMetaObject.className(), qPrintable(name),
                   root.metaObject()->className());
        found = candidate;
    }
    // Callers rely on a non-null result: FleetWindowControls dereferences the form it asks for
    // without a test of its own.
    if (!found)
        qFatal("no %s named %s in %s", T::staticMetaObject.className(), qPrintable(name),
               root.metaObject()->className());
    return found;
}

// Controls named stem0, stem1, ...: the parts of one value, such as an IP address.
template <class T, size_t N> std::array<T *, N> NumberedControls(const QWidget &root, const char *stem)
{
    // Starts uninitialised; the loop fills every slot, and Control() either returns a widget or
    // ends the process.
    std::array<T *, N> found;
    // The suffix counts from 0 without padding: stem ipEdit with N = 4 asks for ipEdit0 to
    // ipEdit3. An ipEdit4 would go unnoticed, so N must follow the window.
    for (size_t k = 0; k < N; ++k)
        found[k] = Control<T>(root, QLatin1String(stem) + QString::number(k));
    return found;
}

// The model a view shows.
template <class M> M *ModelOf(const QAbstractItemView *view)
{
    // The cast gives null both for a view without a model and for a model of another class, so one
    // check covers both. It looks only at the view's direct model: a proxy put in between would be
    // refused.
    auto *model = dynamic_cast<M *>(view->model());
    if (!model)
        qFatal("the view %s shows no model of the type asked for", qPrintable(view->objectName()));
    return model;
}

// Members are initialised in the order they are declared, so the reference must stay first: every
// lookup below reads it. It also makes the struct copyable but not assignable.
struct MainWindowControls {
    explicit MainWindowControls(const MainWindow &w) : window(w) {}
    const MainWindow &window;
    QLabel *titleLabel = Control<QLabel>(window, "titleLabel"),
           *dealerPasswordLabel = Control<QLabel>(window, "dealerPasswordLabel"),
           *portLabel = Control<QLabel>(window, "portLabel"), *ipLabel = Control<QLabel>(window, "ipLabel"),
           *accountLabel = Control<QLabel>(window, "accountLabel"),
           *accountPasswordLabel = Control<QLabel>(window, "accountPasswordLabel"),
           *phoneLabel = Control<QLabel>(window, "phoneLabel"),
           *progressLabel = Control<QLabel>(window, "progressLabel");
    // One fewer than the four address parts in ipEdits: ipDot0 to ipDot2.
    std::array<QLabel *, 3> ipDots = NumberedControls<QLabel, 3>(window, "ipDot");
    QLineEdit *dealerPasswordEdit = Control<QLineEdit>(window, "dealerPasswordEdit"),
              *accountEdit = Control<QLineEdit>(window, "accountEdit"),
              *accountPasswordEdit = Control<QLineEdit>(window, "accountPasswordEdit"),
              *newDealerPasswordEdit = Control<QLineEdit>(window, "newDealerPasswordEdit");
    std::array<QLineEdit *, 4> ipEdits = NumberedControls<QLineEdit, 4>(window, "ipEdit");
    QComboBox *portBox = Control<QComboBox>(window, "portBox");
    // The APN and GPS dialogs use the names writeButton and readButton too. If such a dialog is a
    // child of this window, only the window check in Control() keeps this from being reported as a
    // duplicate.
    QPushButton *writeButton = Control<QPushButton>(window, "writeButton"),
                *readButton = Control<QPushButton>(window, "readButton"),
                *clearButton = Control<QPushButton>(window, "clearButton"),
                *dealerPasswordButton = Control<QPushButton>(window, "dealerPasswordButton"),
                *apnButton = Control<QPushButton>(window, "apnButton"),
                *gpsButton = Control<QPushButton>(window, "gpsButton"),
                *fleetButton = Control<QPushButton>(window, "fleetButton"),
                *backupButton = Control<QPushButton>(window, "backupButton"),
                *restoreButton = Control<QPushButton>(window, "restoreButton"),
                *recordsButton = Control<QPushButton>(window, "recordsButton");
    QGroupBox *phoneGroup = Control<QGroupBox>(window, "phoneGroup");
    QRadioButton *phoneOnButton = Control<QRadioButton>(window, "phoneOnButton"),
                 *phoneOffButton = Control<QRadioButton>(window, "phoneOffButton");
    QCheckBox *newDealerPasswordCheck = Control<QCheckBox>(window, "newDealerPasswordCheck");
    QProgressBar *progressBar = Control<QProgressBar>(window, "progressBar");
};

// The lookup ignores visibility, so the struct can be built from a dialog that has not been shown
// yet.
struct ApnDialogControls {
    explicit ApnDialogControls(const ApnDialog &d) : dialog(d) {}
    const ApnDialog &dialog;
    QLabel *nameLabel = Control<QLabel>(dialog, "nameLabel"), *passwordLabel = Control<QLabel>(dialog, "passwordLabel");
    QLineEdit *nameEdit = Control<QLineEdit>(dialog, "nameEdit"),
              *passwordEdit = Control<QLineEdit>(dialog, "passwordEdit");
    QPushButton *writeButton = Control<QPushButton>(dialog, "writeButton"),
                *readButton = Control<QPushButton>(dialog, "readButton");
};

// Shares button names with ApnDialogControls, but each struct searches below its own dialog.
struct GpsDialogControls {
    explicit GpsDialogControls(const GpsDialog &d) : dialog(d) {}
    const GpsDialog &dialog;
    QLabel *serverAddressLabel = Control<QLabel>(dialog, "serverAddressLabel"),
           *serverPortLabel = Control<QLabel>(dialog, "serverPortLabel"),
           *terminalPhoneLabel = Control<QLabel>(dialog, "terminalPhoneLabel"),
           *terminalIdLabel = Control<QLabel>(dialog, "terminalIdLabel");
    QLineEdit *serverAddressEdit = Control<QLineEdit>(dialog, "serverAddressEdit"),
              *serverPortEdit = Control<QLineEdit>(dialog, "serverPortEdit"),
              *terminalPhoneEdit = Control<QLineEdit>(dialog, "terminalPhoneEdit"),
              *terminalIdEdit = Control<QLineEdit>(dialog, "terminalIdEdit");
    QPushButton *writeButton = Control<QPushButton>(dialog, "writeButton"),
                *readButton = Control<QPushButton>(dialog, "readButton");
};

// QLineEdit::text() returns what was typed whatever the echo mode, so a test can read these edits
// even if they show dots.
struct DealerPasswordDialogControls {
    explicit DealerPasswordDialogControls(const DealerPasswordDialog &d) : dialog(d) {}
    const DealerPasswordDialog &dialog;
    QLabel *oldPasswordLabel = Control<QLabel>(dialog, "oldPasswordLabel"),
           *newPasswordLabel = Control<QLabel>(dialog, "newPasswordLabel");
    QLineEdit *oldPasswordEdit = Control<QLineEdit>(dialog, "oldPasswordEdit"),
              *newPasswordEdit = Control<QLineEdit>(dialog, "newPasswordEdit");
    QPushButton *changeButton = Control<QPushButton>(dialog, "changeButton"),
                *cancelButton = Control<QPushButton>(dialog, "cancelButton");
};

// The search starts at the form, so these names need to be unique only inside it. The reverse does
// not hold: a search from the hosting window passes through the form's children as well, so a name
// asked for there must not be used again in the form for the same type.
struct SharedSettingsFormControls {
    explicit SharedSettingsFormControls(const SharedSettingsForm &f) : form(f) {}
    const SharedSettingsForm &form;
    QGroupBox *mainGroup = Control<QGroupBox>(form, "mainGroup"), *apnGroup = Control<QGroupBox>(form, "apnGroup"),
              *gpsGroup = Control<QGroupBox>(form, "gpsGroup");
    std::array<QLineEdit *, 4> ipEdits = NumberedControls<QLineEdit, 4>(form, "ipEdit");
    QRadioButton *phoneOnButton = Control<QRadioButton>(form, "phoneOnButton"),
                 *phoneOffButton = Control<QRadioButton>(form, "phoneOffButton");
    QLineEdit *apnNameEdit = Control<QLineEdit>(form, "apnNameEdit"),
              *apnPasswordEdit = Control<QLineEdit>(form, "apnPasswordEdit"),
              *gpsAddressEdit = Control<QLineEdit>(form, "gpsAddressEdit"),
              *gpsPortEdit = Control<QLineEdit>(form, "gpsPortEdit");
    // Asks the form on each call and caches nothing, so it follows edits made through the pointers
    // above.
    FleetProfile profile() const { return form.profile(); }
};

struct FleetWindowControls {
    explicit FleetWindowControls(const FleetWindow &w) : window(w) {}
    const FleetWindow &window;
    QLineEdit *dealerPasswordEdit = Control<QLineEdit>(window, "dealerPasswordEdit");
    QPushButton *loadProfileButton = Control<QPushButton>(window, "loadProfileButton"),
                *saveProfileButton = Control<QPushButton>(window, "saveProfileButton");
    // Finds the form first, then builds its struct with the form as root. A name missing inside
    // the form therefore stops even a test that wants only the fleet window's own buttons.
    SharedSettingsFormControls shared{*Control<SharedSettingsForm>(window, "sharedSettingsForm")};
    QPushButton *loadCsvButton = Control<QPushButton>(window, "loadCsvButton"),
                *reportButton = Control<QPushButton>(window, "reportButton");
    QLabel *csvLabel = Control<QLabel>(window, "csvLabel"), *notesLabel = Control<QLabel>(window, "notesLabel"),
           *totalsLabel = Control<QLabel>(window, "totalsLabel"), *planLabel = Control<QLabel>(window, "planLabel"),
           *heldRowsLabel = Control<QLabel>(window, "heldRowsLabel");
    QLineEdit *reportEdit = Control<QLineEdit>(window, "reportEdit"),
              *sharedJobEdit = Control<QLineEdit>(window, "sharedJobEdit");
    // With QWidget as T, a widget of any class matches, so this name must be unique among all the
    // window's widgets, not just within one type.
    QWidget *releaseBar = Control<QWidget>(window, "releaseBar");
    QComboBox *heldRowBox = Control<QComboBox>(window, "heldRowBox"),
              *releasePortBox = Control<QComboBox>(window, "releasePortBox");
    QPushButton *releaseButton = Control<QPushButton>(window, "releaseButton");
    QTableView *rowsTable = Control<QTableView>(window, "rowsTable");
    // Must stay after rowsTable, whose pointer it reads during initialisation. The model is taken
    // once: if the view gets another one later, build the struct anew.
    FleetRowsModel *rowsModel = ModelOf<FleetRowsModel>(rowsTable);
    QListWidget *portList = Control<QListWidget>(window, "portList");
    QTableWidget *lanesTable = Control<QTableWidget>(window, "lanesTable");
    QPushButton *startAllButton = Control<QPushButton>(window, "startAllButton"),
                *stopButton = Control<QPushButton>(window, "stopButton");
    QCheckBox *automaticCheck = Control<QCheckBox>(window, "automaticCheck"),
              *fastCheck = Control<QCheckBox>(window, "fastCheck");
};

struct RecordsWindowControls {
    explicit RecordsWindowControls(const RecordsWindow &w) : window(w) {}
    const RecordsWindow &window;
    QLineEdit *searchEdit = Control<QLineEdit>(window, "searchEdit"),
              *serialEdit = Control<QLineEdit>(window, "serialEdit");
    QCheckBox *dateCheck = Control<QCheckBox>(window, "dateCheck");
    QDateEdit *fromDateEdit = Control<QDateEdit>(window, "fromDateEdit"),
              *toDateEdit = Control<QDateEdit>(window, "toDateEdit");
    QComboBox *outcomeBox = Control<QComboBox>(window, "outcomeBox"),
              *operationBox = Control<QComboBox>(window, "operationBox");
    QPushButton *refreshButton = Control<QPushButton>(window, "refreshButton"),
                *exportButton = Control<QPushButton>(window, "exportButton");
    QTableView *recordsTable = Control<QTableView>(window, "recordsTable");
    // Depends on recordsTable being declared above it, as rowsModel does on rowsTable.
    RecordsModel *recordsModel = ModelOf<RecordsModel>(recordsTable);
    QLabel *countLabel = Control<QLabel>(window, "countLabel"), *errorLabel = Control<QLabel>(window, "errorLabel");
};

// The overload is chosen by the argument's static type, so a plain QWidget reference does not
// compile. A pointer taken from the returned temporary stays good after it, because the widget
// belongs to the window.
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
// For a form in a fleet window, FleetWindowControls::shared holds the same pointers.
inline SharedSettingsFormControls Controls(const SharedSettingsForm &f)
{
    return SharedSettingsFormControls(f);
}
inline FleetWindowControls Controls(const FleetWindow &w)
{
    return FleetWindowControls(w);
}
// Each call repeats all the lookups, so a loop or a timed section should keep one struct in a
// variable.
inline RecordsWindowControls Controls(const RecordsWindow &w)
{
    return RecordsWindowControls(w);
}

} // namespace xiema
