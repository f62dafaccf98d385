#pragma once
// The settings file: the dealer password the windows and the command line start with; and what
// the windows remember for the user between runs.
#include "radio/radio_link.h"

#include <QString>
#include <QStringList>

namespace xiema {

// Settings files, first found first: the user's (~/.config/xiema/xiema.ini), the system's
// (/etc/xdg/xiema/xiema.ini), then the shipped one (beside the executable, or installed in
// ../share/xiema from it).
QStringList SettingsFiles();

// The dealer password the main window starts with; empty when no settings file names one.
QString DefaultDealerPassword();

// A value of the settings files ("records/bench"), from the first file that has it; empty when none does.
QString SettingValue(const QString &key);

// The waits after each frame: [link] waits=reply ends each once the radio's reply is in; fixed
// (the default, and any other value) keeps the whole fixed waits.
WaitMode ConfiguredWaits();

// What the windows remember between runs (the port last picked, the folder of the last file):
// in the user's own state.ini beside the user's xiema.ini, never in a shipped settings file.
// XIEMA_STATE_FILE names another file (tests).
QString StateFile();
QString RememberedValue(const QString &key);
void Remember(const QString &key, const QString &value);

} // namespace xiema
