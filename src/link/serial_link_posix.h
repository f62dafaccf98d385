#pragma once
// Linux only: why a device could not be opened as a serial port.
#include "link/serial_link.h"

#include <QSerialPort>

namespace xiema {

// Why `path` cannot be opened as a serial port, looked at without opening it as one; `openError`
// is what the serial port said when it tried.
PortCause ClassifyOpenFailure(const QString &path, QSerialPort::SerialPortError openError);

} // namespace xiema
