#pragma once
// Radios per hour: a simulated operator swaps radios on one cable in automatic mode; and the
// whole command-line process against its floor. Fixed waits against reply waits, in one run.
#include <QString>
#include <QTextStream>

namespace xiema {

// bin: the folder of xiema-radio and xiema-cli. False when a radio failed or a figure is missing.
bool RadiosPerHourBench(const QString &bin, QTextStream &out);
// Whole xiema-cli processes, each single operation on the fixed waits and with --fast, against
// its floor: the median of `runs`. False when a run failed.
bool CliProcessBench(const QString &bin, int runs, QTextStream &out);

} // namespace xiema
