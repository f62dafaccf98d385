#pragma once
// What a program is configured with, read once at its start (read_configuration.h) and handed to
// what needs each part; nothing below the programs reads the environment or the settings files.
#include "link/ports.h"
#include "radio/settings.h"
#include "records/record_keeper.h"
#include "shared_store/server_address.h"

namespace xiema {

struct Configuration {
    // The settings files' values ([dealer], [link], [records]...).
    SettingsValues settings;
    // What the windows remember between runs.
    RememberedState remembered;
    RecordsPlace records;
    // Where the bench keeps the ends of shared rows the server did not hear.
    QString sharedEndsFile;
    PortListing ports;
    // A file that gets every message the windows show, one per line; empty: none.
    QString messageLog;
    // The shared server of the records and the shared jobs.
    ServerSettings server;
    // This bench's name in records and shared jobs.
    QString bench;
};

} // namespace xiema
