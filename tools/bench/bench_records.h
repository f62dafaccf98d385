#pragma once
// The records' figures: what keeping one record durably costs, and searches over many records.
class QTextStream;

namespace xiema {

// Prints Markdown tables; `records` is the size of the store searched.
void RecordsBench(QTextStream &out, int records);

} // namespace xiema
