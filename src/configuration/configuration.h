#pragma once
// What a program is configured with, read once at its start (read_configuration.h) and handed to
// what needs each part; nothing below the programs reads the environment or the settings files.
#include "link/ports.h"

namespace xiema {

struct Configuration {
    PortListing ports;
};

} // namespace xiema
