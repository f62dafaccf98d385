// records: the programming records of this user's store, newest first, as a table, JSON or CSV.
#include "cli/cli_internal.h"
#include "records/record_fields.h"
#include "records/record_format.h"
#include "radio/radio_number.h"
#include "records/record_keeper.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace xiema::cli {

namespace {

// A date is a whole local day (--until takes it in); a date and time is a moment.
std::optional<QDateTime> ParseWhen(const QString &text, bool until)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // For --until the bound is the start of the next day: 2026-12-16 becomes the start of
    // 2026-12-17, local time, so all of the 16th lies before it.
    if (day.isValid())
        return (until ? day.addDays(1) : day).startOfDay().toUTC();
    QString moment = text;
    moment.replace(u' ', u'T');
    const QDateTime time = QDateTime::fromString(moment, Qt::ISODate);
    if (time.isValid())
        return time.toUTC();
    return std::nullopt;
}

// Terminal columns: a Chinese character takes two.
int Width(const QString &text)
{
    // Counts columns, not characters: "done" gives 4 and "密码" also gives 4.
    int width = 0;
    for (const QChar ch : text)
        width += ch.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

void PrintTable(Context &c, const QList<RadioRecord> &records, qint64 total)
{
    QStringList header;
    for (const char *key : {"time", "operation", "done", "account", "terminalId", "ip", "bench", "port", "serial"})
        header << QLatin1String(RecordFieldNamed(key)->english);
    QList<QStringList> rows{header};
    for (const RadioRecord &r : records) {
        const QString outcome = r.done ? QStringLiteral("done")
                                       : QStringLiteral("failed") + (r.failingPart.isEmpty() ? QString() : u' ' + r.failingPart)
                                             + (r.portCause.isEmpty() ? QString() : u' ' + r.portCause)
                                             + (r.message.isEmpty() ? QString() : QStringLiteral(": ") + r.message);
        rows << QStringList{r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            r.operation + (r.job.isEmpty() ? QString() : u' ' + r.job),
                            outcome.left(60), r.account, r.terminalId, r.ip, r.bench, r.port, r.serial};
    }
    QList<int> widths(rows.first().size(), 0);
    for (const QStringList &row : rows)
        for (qsizetype k = 0; k < row.size(); ++k)
            widths[k] = std::max(widths[k], Width(row[k]));
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype k = 0; k < row.size(); ++k)
            line += row[k] + QString(widths[k] - Width(row[k]) + 2, u' ');
        c.io.out << line.trimmed() << '\n';
    }
    c.io.out << QStringLiteral("%1 of %2 records").arg(records.size()).arg(total) << '\n';
}

} // namespace

int CommandRecords(Context &c)
{
    RecordQuery query;
    query.account = c.options.value("account");
    query.terminalId = c.options.value("id");
    query.serial = NormalRadioNumber(c.options.value("serial"));
    for (const auto &[option, until] : {std::pair{"since", false}, std::pair{"until", true}}) {
        if (!c.options.isSet(option))
            continue;
        const auto when = ParseWhen(c.options.value(option), until);
        if (!when)
            return c.inputError(QStringLiteral("--%1 应为日期 (give a date, 2026-12-16, or a date and time, "
                                               "2026-12-16T08:30)").arg(option));
        (until ? query.until : query.since) = *when;
    }
    if (c.options.isSet("failed"))
        query.done = false;
    bool ok = true;
    const int limit = c.options.isSet("limit") ? c.options.value("limit").toInt(&ok) : 100;
    if (!ok || limit < 0)
        return c.inputError(QStringLiteral("--limit 应为数字 (give a number of records; 0 for all)"));
    const bool csv = c.options.isSet("csv");
    if (csv && c.json)
        return c.inputError(QStringLiteral("--json 与 --csv 只能选一个 (choose --json or --csv)"));

    RecordKeeper &keeper = c.records();
    // Records that waited in the spool are shown with the others once the store takes them.
    if (const auto merged = keeper.mergeSpool(); !merged)
        c.io.err << "xiema-cli: " << QStringLiteral("等待中的记录未能并入 (records waiting in %1 could not be added): %2")
                                         .arg(keeper.spool().path(), merged.why())
                 << '\n';
    RecordStore &store = keeper.store();
    const auto total = store.count(query);
    if (!total)
        return c.fileError(QStringLiteral("无法读取记录 (cannot read the records) %1: %2").arg(store.where(), total.why()));
    const auto records = store.find(query, 0, limit == 0 ? -1 : limit);
    if (!records)
        return c.fileError(QStringLiteral("无法读取记录 (cannot read the records) %1: %2").arg(store.where(), records.why()));
    if (c.json) {
        QJsonArray list;
        for (const RadioRecord &r : *records)
            list.append(RecordJson(r));
        c.io.out << QJsonDocument(QJsonObject{{"ok", true}, {"count", *total}, {"records", list}})
                        .toJson(QJsonDocument::Compact)
                 << '\n';
    } else if (csv) {
        // The stream encodes text: the BOM goes as its character, which decoding the bytes drops.
        QString text = QString::fromUtf8(RecordsCsv(*records));
        if (!text.startsWith(QChar(0xFEFF)))
            text.prepend(QChar(0xFEFF));
        c.io.out << text;
    } else {
        PrintTable(c, *records, *total);
    }
    return ExitOk;
}

} // namespace xiema::cli
