#pragma once
// The ports this process has open, whatever window or lane opened them: a port held here is not
// "another program's", and its remedy is in this program.
#include <QString>

namespace xiema {

// Marks the device file as open here, by a fleet lane or not; false when this process already has
// it open, with *heldByFleet saying whether a fleet lane holds it.
bool ClaimPort(const QString &devicePath, bool fleetLane, bool *heldByFleet);
void ReleasePort(const QString &devicePath);

} // namespace xiema
