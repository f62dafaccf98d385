#pragma once
// What each platform's port file (ports_posix.cpp, ports_win.cpp) provides to the port watcher.
#include "ports.h"

namespace xiema {

class PortWatcher::DeviceEvents {
public:
    // Calls `changed` on the watcher's thread whenever the platform announces a device change.
    DeviceEvents(PortWatcher &watcher, std::function<void()> changed);
    ~DeviceEvents();
    // Before every look at the ports: watch again what may have appeared since.
    void looking();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace xiema
