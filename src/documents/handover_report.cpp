/*
 * Turns a fleet report into the list of radios it says are done. It goes over the lines twice:
 * first to note each radio's last line, then to keep only those lines that say done. A later
 * result therefore replaces an earlier one, whichever way it went.
 */
#include "documents/handover_report.h"

#include "sheets/named_columns.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace xiema::documents {

HandoverReport HandoverFromCsv(const QByteArray &text)
{
    QList<HandoverRadio> radios;
    const NamedColumns csv(text);
    for (const char *column : {"time", "account", "id", "result"}) {
        if (!csv.hasColumn(QLatin1String(column)))
            return Fail(QStringLiteral("不是写码报告: 没有 \"%1\" 列").arg(QLatin1String(column)),
                        QStringLiteral("not a fleet report: no column \"%1\"").arg(QLatin1String(column)));
    }
    // A radio's lines: "writing", then its result; a rerun after a failure adds more.
    // In the order they were finished: by their last lines.
    QHash<QString, qsizetype> lastLine;
    // insert() replaces the number stored for the same radio, so the last one stays. The line
    // break in the key keeps account 12 with ID 3 apart from account 1 with ID 23.
    for (qsizetype line = 0; line < csv.lineCount(); ++line)
        lastLine.insert(csv.cell(line, QStringLiteral("account")) + u'\n' + csv.cell(line, QStringLiteral("id")), line);
    for (qsizetype line = 0; line < csv.lineCount(); ++line) {
        if (lastLine.value(csv.cell(line, QStringLiteral("account")) + u'\n' + csv.cell(line, QStringLiteral("id"))) != line)
            continue;
        if (csv.cell(line, QStringLiteral("result")) != QLatin1String("done"))
            continue;
        HandoverRadio radio;
        // toInt() gives 0 for an empty cell or one that is no number, which is the mark for a row
        // not known.
        radio.row = csv.cell(line, QStringLiteral("row")).toInt();
        radio.account = csv.cell(line, QStringLiteral("account"));
        radio.phone = csv.cell(line, QStringLiteral("phone"));
        radio.terminalId = csv.cell(line, QStringLiteral("id"));
        radio.serial = csv.cell(line, QStringLiteral("serial"));
        radio.writtenText = csv.cell(line, QStringLiteral("time"));
        radio.written = QDateTime::fromString(radio.writtenText, Qt::ISODate);
        radios << radio;
    }
    return radios;
}

HandoverReport ReadHandoverReport(const QString &reportPath)
{
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("无法读取 %1").arg(reportPath),
                    QStringLiteral("cannot read %1: %2").arg(reportPath, file.errorString()));
    return HandoverFromCsv(file.readAll());
}

QString OrderNameOfReport(const QString &reportPath)
{
    // Only the last extension goes, so an order name may itself hold dots.
    QString name = QFileInfo(reportPath).completeBaseName();
    // A batch names its report "<rows>-报告.csv"; "-report" is an older name, and the operator's own.
    for (const QString &suffix : {QStringLiteral("-报告"), QStringLiteral("-report")}) {
        // The size check keeps a file called just "-report.csv" from ending up with an empty name.
        if (name.endsWith(suffix) && name.size() > suffix.size()) {
            name.chop(suffix.size());
            break;
        }
    }
    return name;
}

} // namespace xiema::documents
