#pragma once
// The program's windows, created in start-up order: the main window, then its three dialogs.
#include "apn_dialog.h"
#include "gps_dialog.h"
#include "main_window.h"
#include "dealer_password_dialog.h"
#include "records_notice.h"

namespace xiema {

struct Windows {
    explicit Windows(RecordKeeper &records) : mainWindow(records), recordsNotice(&mainWindow, records)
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
