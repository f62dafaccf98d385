#pragma once
// A record's values by name: how each is kept in the store's table, named in JSON and in the CSV
// export, and labelled in the windows. The store, the exports and the record dialog all walk this
// one list, so that a value added to RadioRecord is named once.
#include "records/radio_record.h"

#include <QList>

namespace xiema {

enum class RecordFieldKind {
    Id,   // the store's number
    Time, // UTC in the record; milliseconds since the epoch in the store, local time outside
    Text,
    Flag,
};

// How a yes or no of a flag reads.
struct FlagWords {
    const char *yes;
    const char *no;
};

struct RecordField {
    RecordFieldKind kind;
    const char *key;     // in JSON and the spool's lines ("terminalId")
    const char *column;  // in the store's table ("terminal_id")
    const char *csvName; // the CSV export's header; null: not exported
    const char *english; // as the command line names it ("terminal ID")
    const char *label;   // UTF-8, as the windows name it ("终端ID"); null: never shown
    // Where the record dialog (and the records window's export) shows it, from 1; 0: not there.
    int shownAt = 0;
    QString RadioRecord::*text = nullptr; // Text
    bool RadioRecord::*flag = nullptr;    // Flag
    FlagWords csvWords{};                 // Flag: in the CSV export
    FlagWords shownWords{};               // Flag: UTF-8, in the windows
};

// Every value of a record, in the order of the store's columns and of the CSV export.
const QList<RecordField> &RecordFields();
// Those the record dialog shows, in its order.
const QList<RecordField> &ShownRecordFields();
// The field kept under `key`; null for none.
const RecordField *RecordFieldNamed(const char *key);

} // namespace xiema
