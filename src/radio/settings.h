#pragma once
// The settings file: the dealer password the windows and the command line start with.
#include <QString>
#include <QStringList>

namespace xiema {

// Settings files, first found first: the user's (~/.config/xiema/xiema.ini), the system's
// (/etc/xdg/xiema/xiema.ini), then the shipped one (beside the executable, or installed in
// ../share/xiema from it).
QStringList SettingsFiles();

// The dealer password the main window starts with; empty when no settings file names one.
QString DefaultDealerPassword();

} // namespace xiema
