#pragma once
// The main window: port, dealer password, server IP, account, password, phone switch, an
// optional new dealer password, the gauge, and the buttons that write, read and open the dialogs.
#include "configuration/configuration.h"
#include "radio/main_settings.h"
#include "radio/radio_link.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace xiema {

class RecordKeeper;

namespace ui {
class Prompter;
}

class FleetWindow;
class PortWatcher;
class RecordStore;
class RecordsWindow;

// What the dialogs log in with: the port picked and the dealer password typed in the main window.
struct Login {
    QString port;
    QString dealerPassword;
};

class MainWindow : public QWidget, public MainSettingsView {
public:
    // Every operation of the window and its dialogs leaves its record with `records`; the window,
    // and the fleet window it opens, start from `configuration`; they all put their boxes and
    // questions through `prompter`, which outlives them.
    MainWindow(RecordKeeper &records, const Configuration &configuration, const ui::Prompter &prompter);
    ~MainWindow() override;

    // The dialogs the buttons open; created after the main window, as at start-up.
    void setDialogs(QDialog *dealerPasswordDialog, QDialog *apnDialog, QDialog *gpsDialog);

    // The serial component and reply text every operation of every window uses.
    RadioLink &radio() { return radio_; }
    RecordKeeper &records() const { return records_; }
    const ui::Prompter &prompter() const { return prompter_; }
    Login login() const;

    void startUp();
    void writeSettings();
    void readSettings();
    void clearFields();
    void openDealerPasswordDialog();
    void openApnDialog();
    void openGpsDialog();
    void toggleNewDealerPassword();
    // The fleet window, created on first use; it starts with the dealer password typed here.
    void openFleetWindow();
    FleetWindow *fleetWindow() const { return fleetWindow_; }
    // The store the records window reads; the caller keeps it alive as long as the window.
    void setRecordStore(RecordStore *store);
    // The records window, created on first use and asked for the newest records each time it opens.
    void openRecordsWindow();
    RecordsWindow *recordsWindow() const { return recordsWindow_; }
    // Every setting of the radio on the port into a file chosen by the operator (mode 0600).
    void backupRadio();
    // A backup file written back after the operator has seen and confirmed what it holds.
    void restoreRadio();
    // The dealer password the radio keeps after a verified change or restore: the next
    // operation logs in with it.
    void keepDealerPassword(const QString &kept);
    // Refills the port box when a port has come or gone; the picked port stays picked, shown as
    // missing while it is away.
    void refreshPorts();

    // Where the caption file is looked for: image/1.txt beside the executable or in the installed
    // ../share/xiema, unless a test points CaptionFileOverride elsewhere.
    static QString CaptionFilePath();
    static inline QString CaptionFileOverride;

    // MainSettingsView
    QString Port() const override;
    MainSettings Fields() const override;
    void Show(const ReadMainSettingsResult &settings) override;
    void SetProgressMax(int max) override;
    void SetProgress(int progress) override;
    void NewDealerPasswordHeld(bool held) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    RadioLink radio_;
    QLabel *titleLabel, *dealerPasswordLabel, *portLabel, *ipLabel, *accountLabel, *accountPasswordLabel, *phoneLabel,
        *progressLabel;
    std::array<QLabel *, 3> ipDots;
    QLineEdit *dealerPasswordEdit, *accountEdit, *accountPasswordEdit, *newDealerPasswordEdit;
    // The server IP address, one field per part.
    std::array<QLineEdit *, 4> ipEdits;
    QComboBox *portBox;
    QPushButton *writeButton, *readButton, *clearButton, *dealerPasswordButton, *apnButton, *gpsButton;
    // The right-hand column below the dialogs' buttons.
    QPushButton *fleetButton, *backupButton, *restoreButton, *recordsButton;
    QGroupBox *phoneGroup;
    QRadioButton *phoneOnButton, *phoneOffButton;
    QCheckBox *newDealerPasswordCheck;
    QProgressBar *progressBar;

    OperationUi operationUi(QPushButton *button);
    // Whether the radio of the running write is believed to keep the new dealer password.
    bool newDealerPasswordHeld_ = false;
    // What the running read found, for its record.
    ReadMainSettingsResult lastRead_;
    void buildControls();
    void placeLoginAndPort();
    // The dialogs' and the other windows' buttons, right of the fields.
    void placeWindowButtons();
    void placeSettingsFields();
    void placeProgressAndOperations();
    void nameControls();
    void orderTabs();
    void connectButtons();
    void bindKeys();
    QStringList fillPortBox();
    // The operator picked another port in the box.
    void portPicked();
    // Keeps the port box current from the list it was filled with.
    void watchPorts(const QStringList &listed);

    RecordKeeper &records_;
    const Configuration configuration_;
    const ui::Prompter &prompter_;
    QDialog *dealerPasswordDialog_ = nullptr;
    QDialog *apnDialog_ = nullptr;
    QDialog *gpsDialog_ = nullptr;
    PortWatcher *watcher_ = nullptr;
    FleetWindow *fleetWindow_ = nullptr;
    RecordStore *recordStore_ = nullptr;
    RecordsWindow *recordsWindow_ = nullptr;
    // The port every operation goes to: it stays picked while it is away, and only the operator
    // picks another.
    QString pickedPort_;
    bool fillingPortBox_ = false;
};

} // namespace xiema
