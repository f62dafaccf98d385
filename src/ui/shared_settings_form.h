#pragma once
// The settings every radio of a fleet shares, as the fleet window shows them: three parts, each
// ticked to be written, with the key rules of the single-radio dialogs.
#include "fleet/fleet_profile.h"

#include <QWidget>
#include <array>

class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace xiema {

namespace ui {
class Prompter;
}

class SharedSettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit SharedSettingsForm(const ui::Prompter &prompter, QWidget *parent = nullptr);

    // The settings as typed; a password loaded from a file stays a reference to that file while
    // the field holds what the file said.
    FleetProfile profile() const;
    void showProfile(const FleetProfile &profile);

signals:
    // Something the operator can change was changed.
    void changed();

private:
    const ui::Prompter &prompter_;
    // Checkable: a part left unchecked is written to no radio.
    QGroupBox *mainGroup, *apnGroup, *gpsGroup;
    std::array<QLineEdit *, 4> ipEdits;
    QRadioButton *phoneOnButton, *phoneOffButton;
    QLineEdit *apnNameEdit, *apnPasswordEdit, *gpsAddressEdit, *gpsPortEdit;

    void buildControls();
    void bindKeys();

    // The file the APN password was loaded from, and what it said.
    QString apnPasswordFile_, apnPasswordFromFile_;
};

} // namespace xiema
