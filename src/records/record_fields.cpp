/*
 * Holds the one table that ties the values of a RadioRecord to their names in the store, JSON and
 * CSV, their labels and their places in the dialog. Text and flag rows carry a pointer to member,
 * so code walking the table can read or set a value without naming it. ShownRecordFields filters
 * and sorts a copy of the table, and RecordFieldNamed searches the table itself. Both lists are
 * built on first use and stay constant, so references and pointers into them remain valid.
 */
#include "records/record_fields.h"

#include <algorithm>
#include <cstring>

namespace xiema {

namespace {

using K = RecordFieldKind;
using R = RadioRecord;

// `key` fills both the JSON name and the CSV header, so a text field made here is always exported.
// That is why uid, which has no header, is spelt out as a plain row.
RecordField TextField(const char *key, const char *column, const char *english, const char *label, int shownAt,
                      QString RadioRecord::*text)
{
    return {K::Text, key, column, key, english, label, shownAt, text};
}

// The CSV name is separate from the key because they can differ: `done` is exported as "outcome".
// The nullptr fills the text pointer's place, since the members are set by position.
RecordField FlagField(const char *key, const char *column, const char *csvName, const char *english, const char *label,
                      int shownAt, bool RadioRecord::*flag, FlagWords csvWords, FlagWords shownWords)
{
    return {K::Flag, key, column, csvName, english, label, shownAt, nullptr, flag, csvWords, shownWords};
}

} // namespace

// Id and Time rows have neither member pointer, so a walker must switch on the kind before it
// dereferences one.
const QList<RecordField> &RecordFields()
{
    // The order is the table's and the export's: new values go at the end.
    static const QList<RecordField> fields{
        {K::Id, "id", "id", nullptr, "number", nullptr, 0},
        {K::Text, "uid", "uid", nullptr, "uid", nullptr, 0, &R::uid},
        {K::Time, "time", "time_ms", "time", "time", "时间", 1},
        TextField("bench", "bench", "bench", "工位", 16, &R::bench),
        TextField("operator", "operator_name", "operator", "操作员", 17, &R::operatorName),
        TextField("port", "port", "port", "端口", 18, &R::port),
        TextField("operation", "operation", "operation", "操作", 2, &R::operation),
        TextField("source", "source", "source", "来源", 19, &R::source),
        TextField("account", "account", "account", "账号", 7, &R::account),
        TextField("terminalId", "terminal_id", "terminal ID", "终端ID", 8, &R::terminalId),
        TextField("ip", "ip", "IP", "IP地址", 9, &R::ip),
        TextField("phoneSwitch", "phone_switch", "phone", "电话", 10, &R::phoneSwitch),
        TextField("apnName", "apn_name", "APN name", "APN名称", 11, &R::apnName),
        TextField("gpsAddress", "gps_address", "GPS address", "GPS地址", 12, &R::gpsAddress),
        TextField("gpsPort", "gps_port", "GPS port", "GPS端口", 13, &R::gpsPort),
        TextField("terminalPhone", "terminal_phone", "terminal phone", "终端电话", 14, &R::terminalPhone),
        FlagField("passwordWritten", "password_written", "passwordWritten", "password written", "写入密码", 15,
                  &R::passwordWritten, {"yes", "no"}, {"是", "否"}),
        FlagField("done", "done", "outcome", "outcome", "结果", 3, &R::done, {"done", "failed"}, {"成功", "失败"}),
        TextField("message", "message", "message", "失败信息", 4, &R::message),
        TextField("failingPart", "failing_part", "failing part", "失败部分", 5, &R::failingPart),
        TextField("portCause", "port_cause", "port cause", "端口原因", 6, &R::portCause),
        TextField("job", "job", "job", "批次", 20, &R::job),
        TextField("row", "row_key", "row", "行", 21, &R::row),
        // The records table shows the radio's number; the record dialog and its export list the
        // values they listed before radios had numbers.
        TextField("serial", "serial", "serial", "机身号", 0, &R::serial),
    };
    return fields;
}

const QList<RecordField> &ShownRecordFields()
{
    static const QList<RecordField> shown = [] {
        QList<RecordField> fields;
        std::copy_if(RecordFields().begin(), RecordFields().end(), std::back_inserter(fields),
                     [](const RecordField &f) { return f.shownAt > 0; });
        // std::sort does not keep the order of equal elements, so each place must be used once, as
        // 1 to 21 are now.
        std::sort(fields.begin(), fields.end(),
                  [](const RecordField &a, const RecordField &b) { return a.shownAt < b.shownAt; });
        return fields;
    }();
    return shown;
}

// The match is exact and case-sensitive, and `key` must not be null. The result points into the
// shared table, so the caller does not own it.
const RecordField *RecordFieldNamed(const char *key)
{
    for (const RecordField &field : RecordFields())
        if (std::strcmp(field.key, key) == 0)
            return &field;
    return nullptr;
}

} // namespace xiema
