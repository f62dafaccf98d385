#pragma once
// One record's full values, read-only: what a support call asks about a radio. A record holds no
// password, only whether one was written, so none can be shown.
#include "records/radio_record.h"

#include <QDialog>
#include <QList>
#include <utility>

namespace xiema {

class RecordDialog : public QDialog {
public:
    explicit RecordDialog(const RadioRecord &record, QWidget *parent = nullptr);

    // Each value with its label, in the order shown.
    const QList<std::pair<QString, QString>> &values() const { return values_; }
    // The value shown under a label; empty when the record has none.
    QString value(const QString &label) const;

    // The labels and values of a record, as the dialog and the export show them.
    static QList<std::pair<QString, QString>> Values(const RadioRecord &record);

private:
    QList<std::pair<QString, QString>> values_;
};

} // namespace xiema
