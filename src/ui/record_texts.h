#pragma once
// How a record's coded values read in the windows: the operation, the outcome, the phone switch
// and where the record came from, in Chinese.
#include "records/radio_record.h"
#include "records/record_fields.h"

#include <QString>
#include <QStringList>

namespace xiema::ui {

// Every operation a record can name, in the order the filter lists them.
QStringList RecordOperations();
// The operation's Chinese name; an operation this build does not know is shown as stored.
QString OperationText(const QString &operation);
// "成功", or "失败" with why: the port's cause when the port could not be used, else the message
// the operator saw.
QString OutcomeText(const RadioRecord &record);
// Why the port could not be used, from the name a record keeps it by ("missing": "串口不存在").
QString PortCauseText(const QString &portCause);
QString PhoneSwitchText(const QString &phoneSwitch);
// The part of an operation that failed, named as the window's buttons name it.
QString FailingPartText(const QString &part);
QString SourceText(const QString &source);
// The time in the machine's local time, to the second.
QString LocalTimeText(const QDateTime &time);
// One value of the record as the record dialog shows it: coded values in their Chinese names.
QString FieldText(const RecordField &field, const RadioRecord &record);

} // namespace xiema::ui
