// check: a fleet plan read and checked whole, without a port or a radio: the dealer sees which
// sheet (or separator) was read, the radios as they will be written, and every problem at its place.
#include "cli_internal.h"
#include "fleet_plan.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <charconv>

namespace xiema::cli {

namespace {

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

} // namespace

QString CheckUsage()
{
    return QStringLiteral("用法 (usage): check PROFILE.ini ROWS.csv|ROWS.xlsx [--report REPORT.csv] [--json]");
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
    const FleetPlanResult read = ReadFleetPlan(positional[1], positional[2], report);
    const int code = read.plan ? ExitOk : ExitInputError;
    if (c.json) {
        QJsonObject out{{"ok", bool(read.plan)}, {"exitCode", code}, {"rows", positional[2]}};
        if (!read.sheet.isEmpty()) {
            out["sheet"] = read.sheet;
            out["otherSheets"] = QJsonArray::fromStringList(read.otherSheets);
        } else if (!read.separator.isNull()) {
            out["separator"] = SeparatorShown(read.separator);
        }
        QJsonArray radios;
        if (read.plan) {
            // Never a password: the dealer's screen and a saved output are no place for one.
            for (const FleetRow &row : read.plan->rows) {
                QJsonObject radio{{"row", row.line}};
                if (read.plan->main)
                    radio["account"] = row.account;
                if (read.plan->gps) {
                    radio["phone"] = row.phone;
                    radio["id"] = row.id;
                }
                if (read.plan->numbered)
                    radio["serial"] = row.serial;
                radios.append(radio);
            }
        }
        out["radios"] = radios;
        QJsonArray notes;
        for (const PlanProblem &note : read.notes)
            notes.append(QJsonObject{{"where", note.where}, {"message", note.en}});
        out["notes"] = notes;
        QJsonArray problems;
        for (const PlanProblem &problem : read.problems)
            problems.append(QJsonObject{{"where", problem.where}, {"message", problem.en}});
        out["problems"] = problems;
        c.io.out << QJsonDocument(out).toJson(QJsonDocument::Compact) << '\n';
        return code;
    }
    QTextStream &out = c.io.out;
    out << "rows: " << positional[2] << '\n';
    if (!read.sheet.isEmpty()) {
        out << "sheet: " << read.sheet << '\n';
        if (!read.otherSheets.isEmpty())
            out << "other visible sheets (not read): " << read.otherSheets.join(QStringLiteral(", ")) << '\n';
    } else if (!read.separator.isNull()) {
        out << "separator: " << SeparatorShown(read.separator) << '\n';
    }
    for (const PlanProblem &note : read.notes)
        out << "note: " << note.english() << '\n';
    if (read.plan) {
        const FleetPlan &plan = *read.plan;
        QStringList columns{QStringLiteral("row")};
        if (plan.main)
            columns << QStringLiteral("account");
        if (plan.gps)
            columns << QStringLiteral("phone") << QStringLiteral("id");
        if (plan.numbered)
            columns << QStringLiteral("serial");
        out << columns.join(u'\t') << '\n';
        // The rows as UTF-8 made here, a few thousand lines at a time: the stream's own number
        // formatting and conversion cost about as much as reading a sheet's rows.
        QByteArray lines;
        const auto flush = [&out, &lines] {
            out.flush();
            if (QIODevice *device = out.device())
                device->write(lines);
            else
                out << QString::fromUtf8(lines);
            lines.resize(0);
        };
        for (const FleetRow &row : plan.rows) {
            AppendNumber(lines, row.line);
            if (plan.main) {
                lines += '\t';
                AppendUtf8(lines, row.account);
            }
            if (plan.gps) {
                lines += '\t';
                AppendUtf8(lines, row.phone);
                lines += '\t';
                AppendUtf8(lines, row.id);
            }
            if (plan.numbered) {
                lines += '\t';
                AppendUtf8(lines, row.serial);
            }
            lines += '\n';
            if (lines.size() > 1 << 16)
                flush();
        }
        flush();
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
