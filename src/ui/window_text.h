#pragma once
// The windows speak Chinese only. Texts that the fleet run and the radio layer write for the
// windows and the command line alike carry their English in parentheses ("等待串口 (waiting for
// the port)"); a window shows them without it.
#include <QString>

namespace xiema::ui {

// The text without its parenthesised English sentences; port names, numbers and values in
// parentheses ("(ttyUSB0)", "(COM3, 12:00)", "(writing on ttyUSB5)") stay.
QString ChineseOnly(const QString &text);

} // namespace xiema::ui
