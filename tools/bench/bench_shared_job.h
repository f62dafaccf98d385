#pragma once
// The shared job's figures: several benches (xiema-cli batch processes) on one job against a
// PostgreSQL server the benchmark starts, against one bench's lane alone.
class QTextStream;

namespace xiema {

// Prints a Markdown table; false when a row was programmed twice or not at all.
bool SharedJobBench(QTextStream &out);

} // namespace xiema
