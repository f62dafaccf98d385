#pragma once
// A shared job at the size of a real order, against a PostgreSQL server the benchmark starts:
// 100 simulated benches × 8 lanes claiming without radios (each row claimed, then told done at
// once), and a bench's first write in a 10,000-row job with 9,000 rows done elsewhere.
class QTextStream;

namespace xiema {

// Prints Markdown tables; false when a row was claimed twice or an aim was missed.
bool ClaimsBench(QTextStream &out);

} // namespace xiema
