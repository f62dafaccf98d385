#pragma once
// The radios an order has done, as a fleet report tells them: what the delivery list and the
// labels are made of. Reads the report of either header (with or without row, phone and serial);
// a report holds no password, and nothing here would carry one.
#include "message/result.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace xiema::documents {

struct HandoverRadio {
    int row = 0;           // the sheet's row; 0 when the report does not say
    QString account;       // the number others call
    QString phone;         // the terminal phone
    QString terminalId;
    QString serial;        // the radio's own number, when it was known
    QDateTime written;     // when its last line was written (invalid when the cell is not a time)
    QString writtenText;   // that cell as the report holds it
};

// Every radio done, in the order they were finished; or why the report could not be read.
using HandoverReport = Result<QList<HandoverRadio>>;

// The radios whose last line in the report says done. A radio is its account and terminal ID.
HandoverReport ReadHandoverReport(const QString &reportPath);
// The same from the report's bytes.
HandoverReport HandoverFromCsv(const QByteArray &text);

// The order's name for a report no sheet name is known for: "NAME" of "NAME-报告.csv" (or "NAME-report.csv").
QString OrderNameOfReport(const QString &reportPath);

} // namespace xiema::documents
