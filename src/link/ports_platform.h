#pragma once
// What each platform's port file (ports_posix.cpp, ports_win.cpp) provides to the port watcher.
#include "link/ports.h"

namespace xiema {

class PortWatcher::DeviceEvents {
public:
    // Tells the watcher, on its thread, whenever the platform announces a device change.
    explicit DeviceEvents(PortWatcher &watcher);
    ~DeviceEvents();
    // Before every look at the ports: watch again what may have appeared since.
    void looking();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace xiema
