#pragma once
// The program's windows, created in start-up order: the main window, then its three dialogs.
#include "ui/apn_dialog.h"
#include "ui/gps_dialog.h"
#include "ui/main_window.h"
#include "ui/dealer_password_dialog.h"
#include "ui/records_notice.h"

namespace xiema {

struct Windows {
    Windows(RecordKeeper &records, const Configuration &configuration)
        : mainWindow(records, configuration), recordsNotice(&mainWindow, records, configuration.server)
    {
        mainWindow.setDialogs(&dealerPasswordDialog, &apnDialog, &gpsDialog);
    }
    MainWindow mainWindow;
    DealerPasswordDialog dealerPasswordDialog{mainWindow};
    ApnDialog apnDialog{mainWindow};
    GpsDialog gpsDialog{mainWindow};
    RecordsNotice recordsNotice;
};

} // namespace xiema
