// check: a fleet plan read and checked whole, without a port or a radio: the dealer sees which
// sheet (or separator) was read, the radios as they will be written, and every problem at its place.
#include "cli/cli_internal.h"
#include "sheets/csv_table.h"
#include "fleet/fleet_plan.h"
#include "fleet/fleet_report.h"

#include <QFile>
#include <charconv>
#include <cstdio>

namespace xiema::cli {

namespace {

// A tab would be invisible on the dealer's screen and in saved output, so it is spelled out; any
// other separator is shown as the character itself, so a semicolon prints as ;.
QString SeparatorShown(QChar separator)
{
    return separator == u'\t' ? QStringLiteral("tab") : QString(separator);
}

void AppendNumber(QByteArray &out, int number)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end - digits);
}

// ASCII a byte a character, as most of a plan's values are; anything else as Qt converts it.
void AppendUtf8(QByteArray &out, const QString &text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *to = out.data() + at;
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80) {
            out.truncate(at);
            out += text.toUtf8();
            return;
        }
        *to++ = char(ch.unicode());
    }
}

// A JSON string: quotes, backslashes and control characters escaped, the rest UTF-8.
void AppendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    for (qsizetype k = 0; k < text.size();) {
        const char16_t u = text[k].unicode();
        if (u >= 0x80) { // a run of other characters, converted at once: a pair of surrogates stays whole
            qsizetype end = k;
            while (end < text.size() && text[end].unicode() >= 0x80)
                ++end;
            out += QStringView(text).sliced(k, end - k).toUtf8();
            k = end;
            continue;
        }
        if (u == u'"' || u == u'\\') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(u));
            out += escaped;
        } else {
            out += char(u);
        }
        ++k;
    }
    out += '"';
}

// The rows an earlier run on the report left "writing": batch stops before writing any radio until
// the operator has checked them, and a check says so too.
QList<PlanProblem> UnfinishedRows(const FleetPlanResult &read, const QString &rowsPath, const QString &report)
{
    QList<PlanProblem> problems;
    const QHash<QString, ReportRecord> unfinished = UnfinishedLines(report);
    if (unfinished.isEmpty())
        return problems;
    const QHash<QString, PartSet> done = DoneParts(report);
    SheetTable where;
    where.sheet = read.sheet;
    const QList<FleetJob> jobs = FleetJobs(*read.plan);
    for (const FleetJob &job : jobs) {
        const auto line = unfinished.constFind(job.key);
        if (line == unfinished.cend() || DoneBefore(done, job.key, job.main.has_value(), job.apn.has_value(), job.gps.has_value()))
            continue;
        problems.append({read.sheet.isEmpty() ? CsvRowPlace(rowsPath, job.line) : SamePlace(TablePlace(rowsPath, where, job.line, 0)),
                         {QStringLiteral("上次运行在写入这一行时中断 (%1, %2): 请检查那台对讲机, 然后用 --retry-unfinished 重新写入")
                              .arg(line->message, line->time),
                          QStringLiteral("an earlier run ended while writing this row (%1, %2); check what that radio holds, "
                                         "then run batch with --retry-unfinished to write it again")
                              .arg(line->message, line->time)}});
    }
    return problems;
}

// Bytes made here go out after what the stream holds, and the buffer starts again.
void WriteThrough(QTextStream &stream, QByteArray &bytes)
{
    stream.flush();
    if (QIODevice *device = stream.device())
        device->write(bytes);
    else
        stream << QString::fromUtf8(bytes);
    bytes.resize(0);
}

void AppendProblems(QByteArray &json, const char *name, const QList<PlanProblem> &list)
{
    json += ",\"";
    json += name;
    json += "\":[";
    for (qsizetype k = 0; k < list.size(); ++k) {
        json += k ? ",{\"where\":" : "{\"where\":";
        AppendJsonString(json, list[k].where.en);
        json += ",\"message\":";
        AppendJsonString(json, list[k].what.en);
        json += '}';
    }
    json += ']';
}

// A column a check shows of each row. Never a password: the dealer's screen and a saved output
// are no place for one.
struct ShownColumn {
    const char *name;
    QString FleetRow::*value;
};

QList<ShownColumn> ShownColumns(const FleetPlan &plan)
{
    QList<ShownColumn> columns;
    if (plan.main)
        columns.append({"account", &FleetRow::account});
    if (plan.gps)
        columns.append({{"phone", &FleetRow::phone}, {"id", &FleetRow::id}});
    if (plan.numbered)
        columns.append({"serial", &FleetRow::serial});
    return columns;
}

void AppendRadios(QTextStream &stream, QByteArray &json, const FleetPlan &plan)
{
    const QList<ShownColumn> columns = ShownColumns(plan);
    bool first = true;
    for (const FleetRow &row : plan.rows) {
        json += first ? "{\"row\":" : ",{\"row\":";
        first = false;
        AppendNumber(json, row.line);
        for (const ShownColumn &column : columns) {
            json += ",\"";
            json += column.name;
            json += "\":";
            AppendJsonString(json, row.*column.value);
        }
        json += '}';
        if (json.size() > 1 << 16)
            WriteThrough(stream, json);
    }
}

// One JSON object on one line, written as it is made: a plan of many rows is never held twice
// over as a document.
void WriteJson(QTextStream &stream, const FleetPlanResult &read, const QString &rowsPath, int code)
{
    QByteArray json;
    json += read.plan ? "{\"ok\":true" : "{\"ok\":false";
    json += ",\"exitCode\":";
    AppendNumber(json, code);
    json += ",\"rows\":";
    AppendJsonString(json, rowsPath);
    if (!read.sheet.isEmpty()) {
        json += ",\"sheet\":";
        AppendJsonString(json, read.sheet);
        json += ",\"otherSheets\":[";
        for (qsizetype k = 0; k < read.otherSheets.size(); ++k) {
            if (k)
                json += ',';
            AppendJsonString(json, read.otherSheets[k]);
        }
        json += ']';
    } else if (!read.separator.isNull()) {
        json += ",\"separator\":";
        AppendJsonString(json, SeparatorShown(read.separator));
    }
    AppendProblems(json, "notes", read.notes);
    AppendProblems(json, "problems", read.problems);
    json += ",\"radios\":[";
    if (read.plan)
        AppendRadios(stream, json, *read.plan);
    json += "]}\n";
    WriteThrough(stream, json);
}

// Where the rows were read, and the plan's notes.
void PrintSource(QTextStream &out, const FleetPlanResult &read, const QString &rowsPath)
{
    out << "rows: " << rowsPath << '\n';
    if (!read.sheet.isEmpty()) {
        out << "sheet: " << read.sheet << '\n';
        if (!read.otherSheets.isEmpty())
            out << "other visible sheets (not read): " << read.otherSheets.join(QStringLiteral(", ")) << '\n';
    } else if (!read.separator.isNull()) {
        out << "separator: " << SeparatorShown(read.separator) << '\n';
    }
    for (const PlanProblem &note : read.notes)
        out << "note: " << note.english() << '\n';
}

// The rows as UTF-8 made here, a few thousand lines at a time: the stream's own number
// formatting and conversion cost about as much as reading a sheet's rows.
void PrintRows(QTextStream &out, const FleetPlan &plan)
{
    const QList<ShownColumn> columns = ShownColumns(plan);
    QStringList names{QStringLiteral("row")};
    for (const ShownColumn &column : columns)
        names << QString::fromLatin1(column.name);
    out << names.join(u'\t') << '\n';
    QByteArray lines;
    for (const FleetRow &row : plan.rows) {
        AppendNumber(lines, row.line);
        for (const ShownColumn &column : columns) {
            lines += '\t';
            AppendUtf8(lines, row.*column.value);
        }
        lines += '\n';
        if (lines.size() > 1 << 16)
            WriteThrough(out, lines);
    }
    WriteThrough(out, lines);
}

} // namespace

QString CheckUsage()
{
    return QStringLiteral("用法 (usage): check PROFILE.ini ROWS.csv|ROWS.xlsx [--report REPORT.csv] [--retry-unfinished] [--json]");
}

int CommandCheck(Context &c)
{
    const QStringList positional = c.options.positionalArguments();
    if (positional.size() != 3)
        return c.inputError(CheckUsage());
    for (const QString &path : {positional[1], positional[2]}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return c.fileError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    // The report a batch of these rows would keep: rows it lists as done are told as such there.
    const QString report = c.options.isSet("report") ? c.options.value("report") : DefaultReportPath(positional[2]);
    FleetPlanResult read = ReadFleetPlan(positional[1], positional[2], report);
    if (read.plan && !c.options.isSet("retry-unfinished")) {
        if (QList<PlanProblem> unfinished = UnfinishedRows(read, positional[2], report); !unfinished.isEmpty()) {
            read.problems = std::move(unfinished);
            read.plan.reset();
        }
    }
    const int code = read.plan ? ExitOk : ExitInputError;
    if (c.json) {
        WriteJson(c.io.out, read, positional[2], code);
        return code;
    }
    QTextStream &out = c.io.out;
    PrintSource(out, read, positional[2]);
    if (read.plan) {
        const FleetPlan &plan = *read.plan;
        PrintRows(out, plan);
        out << QStringLiteral("plan sound: %1 radio%2\n").arg(plan.rows.size()).arg(plan.rows.size() == 1 ? "" : "s");
        return code;
    }
    for (const QString &problem : read.english())
        c.io.err << problem << '\n';
    c.io.err << QStringLiteral("xiema-cli: plan refused: %1 problem%2\n")
                    .arg(read.problems.size())
                    .arg(read.problems.size() == 1 ? "" : "s");
    return code;
}

} // namespace xiema::cli
