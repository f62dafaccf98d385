#pragma once
// The program's windows, created in start-up order: the main window, then its three dialogs.
#include "ui/apn_dialog.h"
#include "ui/gps_dialog.h"
#include "ui/main_window.h"
#include "ui/dealer_password_dialog.h"
#include "ui/prompter.h"
#include "ui/records_notice.h"

namespace xiema {

struct Windows {
    // Every window puts its boxes and questions through `prompter`, which outlives them.
    Windows(RecordKeeper &records, const Configuration &configuration, const ui::Prompter &prompter)
        : mainWindow(records, configuration, prompter),
          recordsNotice(&mainWindow, records, configuration.server, prompter)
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
