/*
 * Keeps a fleet run's progress in a CSV report, so that a later run can tell which radios are
 * already written. AppendReportLine adds one line and syncs it to disk. ReadRecords parses the
 * lines back, and DoneParts, UnfinishedLines and DoneLines fold them by the key of account and ID,
 * a later line overriding an earlier one. A report has one of two column forms, and its header
 * line decides which one is used for reading and appending. ReportUsable checks a path beforehand,
 * and ReportLock guards the report with a lock file beside it.
 */
#include "fleet/fleet_report.h"

#include "sheets/csv_table.h"
#include "link/disk_sync.h"
#include "fleet/file_failure.h"
#include "radio/port_causes.h"
#include "fleet/fleet_types.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStorageInfo>

#include <cerrno>


namespace xiema {

namespace {

// Where each column is in a report's line: the report's own form, or the older one of eight.
struct ReportLayout {
    // Zero-based cell indexes, with -1 for a column the form does not have. The size is the exact
    // number of cells a whole line must hold.
    int time, row, account, phone, id, serial, main, apn, gps, result, message;
    qsizetype size;
};
constexpr ReportLayout NewLayout{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// This form has no row, phone or serial, so the ID moves up to index 2 and the message ends at
// index 7. The order must match OldReportColumns.
constexpr ReportLayout OldLayout{0, -1, 1, -1, 2, -1, 3, 4, 5, 6, 7, 8};

QString CellAt(const QStringList &cells, int column)
{
    return column >= 0 ? cells[column] : QString();
}


// One physical line per radio: a torn last line then spoils only itself.
QString OneLine(QString text)
{
    // The pair goes first, so that a CRLF becomes one blank and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

// Tells whether the next line can be appended directly. An empty file or one that cannot be opened
// counts as ended, so no extra line break is put in front.
bool EndsWithLineEnd(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return true;
    file.seek(file.size() - 1);
    char last = 0;
    return file.getChar(&last) && last == '\n';
}

// Splits one line by parsing it as the header of a table of its own, so quoting follows ParseCsv.
// A line with problems gives an empty list, which matches neither header and has too few cells for
// either layout.
QStringList Cells(const QString &line)
{
    const SheetTable table = ParseCsv(line.toUtf8());
    if (!table.problems.isEmpty() || table.header.line == 0)
        return {};
    QStringList cells;
    for (const SheetCell &cell : table.header.cells)
        cells.append(cell.text);
    return cells;
}

} // namespace

// These words are the file format: ReadRecords compares the part cells with "ok" and "-", so
// changing either here would make existing reports read differently.
QString StateText(StepState state)
{
    switch (state) {
    case StepState::NotInPlan:
        return QStringLiteral("-");
    case StepState::Skipped:
        return QStringLiteral("skipped");
    case StepState::Ok:
        return QStringLiteral("ok");
    case StepState::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString PartName(Part part)
{
    switch (part) {
    case Part::Main:
        return QStringLiteral("main");
    case Part::Apn:
        return QStringLiteral("apn");
    case Part::Gps:
        return QStringLiteral("gps");
    }
    return {};
}

// Gives a part's state for the report. A part the row did not name is not in the plan, while a
// named one with no result was not reached and counts as skipped, which keeps the radio from being
// done.
StepResult PartStep(const FleetResult &result, Part part, bool named)
{
    if (!named)
        return {StepState::NotInPlan, {}};
    for (const FleetPartResult &p : result.parts) {
        if (p.part == part) {
            if (p.outcome == Outcome::Success)
                return {StepState::Ok, {}};
            // A port that could not be used says why, as the windows and the command line do.
            if (p.outcome == Outcome::PortUnavailable && !CauseLine(result.portCause).isEmpty())
                return {StepState::Failed, p.message + QStringLiteral(" (") + CauseLine(result.portCause).zh + u')'};
            return {StepState::Failed, p.message};
        }
    }
    return {StepState::Skipped, {}};
}

const QStringList &ReportColumns()
{
    static const QStringList columns{"time", "row",  "account", "phone", "id",     "serial",
                                     "main", "apn", "gps",     "result", "message"};
    return columns;
}

const QStringList &OldReportColumns()
{
    static const QStringList columns{"time", "account", "id", "main", "apn", "gps", "result", "message"};
    return columns;
}

namespace {

// The form of the report whose first line this is; none for a file that is not a report.
const ReportLayout *LayoutOf(const QStringList &header)
{
    // The whole header is compared, names and order alike, since the layouts' fixed indexes hold
    // for exactly these columns.
    if (header == ReportColumns())
        return &NewLayout;
    if (header == OldReportColumns())
        return &OldLayout;
    return nullptr;
}

// The first line of a file that holds one, BOM and blanks trimmed; empty for none.
QString FirstLine(QFile &file)
{
    QString first;
    // Blank lines before the header are passed over, as ReadRecords also does.
    while (!file.atEnd() && first.isEmpty())
        first = QString::fromUtf8(file.readLine()).trimmed();
    if (first.startsWith(QChar(0xFEFF)))
        first.remove(0, 1);
    return first;
}

} // namespace

// Done needs at least one part ok and none failed or skipped. So ok, "-", "-" is done; ok,
// skipped, "-" is not; and three times "-" is not either, because nothing was written.
bool IsDone(const FleetReportLine &line)
{
    if (line.writing)
        return false;
    bool anyOk = false;
    for (const StepResult *part : {&line.main, &line.apn, &line.gps}) {
        if (part->state == StepState::Failed || part->state == StepState::Skipped)
            return false;
        anyOk = anyOk || part->state == StepState::Ok;
    }
    return anyOk;
}

Result<void, QString> AppendReportLine(const QString &reportPath, const FleetReportLine &line)
{
    QStringList messages;
    // The message column is for the dealer's spreadsheet: Chinese, as the radio's messages are.
    const std::pair<QString, const StepResult *> parts[]{{QStringLiteral("主要设置"), &line.main},
                                                         {QStringLiteral("APN设置"), &line.apn},
                                                         {QStringLiteral("GPS设置"), &line.gps}};
    for (const auto &[name, part] : parts) {
        if (!part->message.isEmpty())
            messages.append(QStringLiteral("%1: %2").arg(name, part->message));
    }
    if (!line.note.isEmpty())
        messages.append(line.note);
    QFile file(reportPath);
    // Must be asked before the file is opened for appending, which creates it. A fresh file gets
    // the BOM and header ahead of its first line.
    const bool fresh = !file.exists() || file.size() == 0;
    const ReportLayout *layout = &NewLayout;
    // An older report goes on in its own form, because a line with the new form's 11 cells would
    // be dropped as torn when read under the 8-column header.
    if (!fresh && file.open(QIODevice::ReadOnly)) {
        if (const ReportLayout *found = LayoutOf(Cells(FirstLine(file))))
            layout = found;
        file.close();
    }
    // Starts with every cell empty, so a line has the full count whatever is put into it. Columns
    // at -1 are left out by put.
    QStringList oneLineCells(layout->size);
    const auto put = [&](int column, const QString &text) {
        if (column >= 0)
            oneLineCells[column] = OneLine(text);
    };
    put(layout->time, line.time.toString(Qt::ISODate));
    put(layout->row, line.row > 0 ? QString::number(line.row) : QString());
    put(layout->account, line.account);
    put(layout->phone, line.phone);
    put(layout->id, line.id);
    put(layout->serial, line.serial);
    put(layout->main, StateText(line.main.state));
    put(layout->apn, StateText(line.apn.state));
    put(layout->gps, StateText(line.gps.state));
    put(layout->result, line.writing    ? QStringLiteral("writing")
                        : IsDone(line) ? QStringLiteral("done")
                                       : QStringLiteral("failed"));
    put(layout->message, messages.join(QStringLiteral("; ")));
    // A line torn by a crash must not swallow the next one.
    const bool torn = !fresh && !EndsWithLineEnd(reportPath);
    const QString shown = QDir::toNativeSeparators(reportPath);
    const auto failure = [&](int savedErrno, qint64 needed) {
        return Failure{QStringLiteral("%1: %2").arg(shown, FileFailure(file, savedErrno, needed))};
    };
    // Cleared so that a failure that sets no errno is not explained by one left from an earlier
    // call.
    errno = 0;
    // Unbuffered: each write is the system's own, so its errno names the cause.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return failure(errno, 1);
    // The closing line break, the header and the row are gathered into one buffer, so they go out
    // in one write and can be taken back together.
    QByteArray text;
    if (torn)
        text += '\n';
    // The BOM lets a spreadsheet on a Chinese PC open the report as UTF-8 and not as GBK.
    if (fresh)
        text += "\xEF\xBB\xBF" + CsvLine(ReportColumns()).toUtf8() + '\n';
    text += CsvLine(oneLineCells).toUtf8() + '\n';
    // The length to cut back to if the write or the sync fails.
    const qint64 before = file.size();
    errno = 0;
    if (file.write(text) != text.size() || !SyncFileToDisk(file)) {
        // The message is built before the resize below, which could change both errno and the
        // file's error.
        const auto failed = failure(errno, text.size());
        // A line is in the report whole or not at all: a half of one would be read as a torn line.
        if (!file.isSequential())
            file.resize(before);
        return failed;
    }
    file.close();
    // A new file's folder entry needs its own sync, or a crash could lose the file although its
    // contents were synced.
    if (fresh)
        SyncFolderToDisk(reportPath);
    return {};
}

namespace {

// The report's lines as written, torn ones left out; none when it is not a report of this tool.
QList<ReportRecord> ReadRecords(const QString &reportPath)
{
    QList<ReportRecord> records;
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Stays null until the first line that is not blank, which must be a known header; otherwise
    // the whole file yields no records.
    const ReportLayout *layout = nullptr;
    for (const QByteArray &bytes : lines) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList cells = Cells(line);
        if (!layout) {
            layout = LayoutOf(cells);
            if (!layout)
                return {};
            continue;
        }
        // This count also lets the cells below be indexed directly; only the columns that can be
        // -1 go through CellAt.
        if (cells.size() != layout->size)
            continue; // torn by a crash: that radio is done again
        ReportRecord record;
        record.time = cells[layout->time];
        record.account = cells[layout->account];
        record.id = cells[layout->id];
        record.row = CellAt(cells, layout->row);
        record.phone = CellAt(cells, layout->phone);
        record.serial = CellAt(cells, layout->serial);
        record.result = cells[layout->result];
        record.message = cells[layout->message];
        // The result alone is not trusted: a radio is done when some part was written and none failed.
        bool anyNotOk = false;
        // For example ok, "-", failed puts Main in the ok set but leaves the record not done, even
        // if its result cell says done.
        const std::pair<int, Part> parts[]{{layout->main, Part::Main}, {layout->apn, Part::Apn}, {layout->gps, Part::Gps}};
        for (const auto &[column, part] : parts) {
            if (cells[column] == QLatin1String("ok"))
                record.ok.insert(part);
            else if (cells[column] != QLatin1String("-"))
                anyNotOk = true;
        }
        record.done = record.result == QLatin1String("done") && !record.ok.isEmpty() && !anyNotOk;
        records.append(record);
    }
    return records;
}

bool Writing(const ReportRecord &record)
{
    return record.result == QLatin1String("writing");
}

} // namespace

// The last finished line of a key decides: done and then failed removes the key. The parts are
// those of that last line and not a union, so main followed by a done line with only apn leaves
// just Apn.
QHash<QString, PartSet> DoneParts(const QString &reportPath)
{
    QHash<QString, PartSet> done;
    for (const ReportRecord &record : ReadRecords(reportPath)) {
        // A "being written" line says nothing of what the radio holds.
        if (Writing(record))
            continue;
        const QString key = FleetRowKey(record.account, record.id);
        if (record.done)
            done.insert(key, record.ok);
        else
            done.remove(key);
    }
    return done;
}

// A "writing" line stays open until a later line with the same key gives a result, done or failed.
// What remains are radios whose writing was started with no outcome noted.
QHash<QString, ReportRecord> UnfinishedLines(const QString &reportPath)
{
    QHash<QString, ReportRecord> unfinished;
    for (const ReportRecord &record : ReadRecords(reportPath)) {
        const QString key = FleetRowKey(record.account, record.id);
        if (Writing(record))
            unfinished.insert(key, record);
        else
            unfinished.remove(key);
    }
    return unfinished;
}

// Keys are listed by first appearance but judged by their last line. With A done, B done, A
// failed, only B is returned.
QList<ReportRecord> DoneLines(const QString &reportPath)
{
    QHash<QString, ReportRecord> last;
    QStringList order;
    for (const ReportRecord &record : ReadRecords(reportPath)) {
        if (Writing(record))
            continue;
        const QString key = FleetRowKey(record.account, record.id);
        if (!last.contains(key))
            order.append(key);
        last.insert(key, record);
    }
    QList<ReportRecord> done;
    for (const QString &key : order)
        if (last.value(key).done)
            done.append(last.value(key));
    return done;
}

// True when every part asked for is among those written. With Main and Apn written, asking for
// main passes and asking for gps does not. An unknown key gives an empty set and so false.
bool DoneBefore(const QHash<QString, PartSet> &doneParts, const QString &key, bool main, bool apn, bool gps)
{
    const PartSet written = doneParts.value(key);
    return !written.isEmpty() && (!main || written.contains(Part::Main)) && (!apn || written.contains(Part::Apn))
           && (!gps || written.contains(Part::Gps));
}

// Checks from the path inwards, so that the message names the first obstacle: no path, a folder, a
// missing or unwritable parent, then the file itself. A report that does not exist yet passes
// without being created.
Result<void> ReportUsable(const QString &reportPath)
{
    const QString shown = QDir::toNativeSeparators(reportPath);
    const auto problem = [](const QString &chinese, const QString &english) { return Fail(chinese, english); };
    if (reportPath.isEmpty())
        return problem(QStringLiteral("没有指定报告文件"), QStringLiteral("no report file given"));
    const QFileInfo info(reportPath);
    if (info.isDir())
        return problem(QStringLiteral("%1: 是文件夹, 不是报告文件").arg(shown),
                       QStringLiteral("%1: is a folder, not a report file").arg(shown));
    if (!info.exists()) {
        const QFileInfo folder(info.absolutePath());
        const QString folderShown = QDir::toNativeSeparators(folder.filePath());
        if (!folder.isDir())
            return problem(QStringLiteral("%1: 文件夹 %2 不存在").arg(shown, folderShown),
                           QStringLiteral("%1: the folder %2 does not exist").arg(shown, folderShown));
        if (!folder.isWritable())
            return problem(QStringLiteral("%1: 文件夹 %2 无法写入").arg(shown, folderShown),
                           QStringLiteral("%1: the folder %2 cannot be written to").arg(shown, folderShown));
        return {};
    }
    QFile file(reportPath);
    // Append mode tries the write access without cutting off what the report holds.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return problem(QStringLiteral("%1: 无法写入 (%2)").arg(shown, file.errorString()),
                       QStringLiteral("%1: cannot be written to (%2)").arg(shown, file.errorString()));
    file.close();
    if (!file.open(QIODevice::ReadOnly))
        return problem(QStringLiteral("%1: 无法读回, 不能跳过已写好的对讲机 (%2)").arg(shown, file.errorString()),
                       QStringLiteral("%1: cannot be read back to skip the radios already done (%2)")
                           .arg(shown, file.errorString()));
    // Appending to some other file, such as the rows, would spoil it.
    const QString first = FirstLine(file);
    // A file with no text passes, while any other first line must be a known header.
    if (!first.isEmpty() && !LayoutOf(Cells(first)))
        return problem(QStringLiteral("%1:1: 不是本工具的报告: 第一行应是 %2").arg(shown, CsvLine(ReportColumns())),
                       QStringLiteral("%1:1: is not a report of this tool: its first line should be %2")
                           .arg(shown, CsvLine(ReportColumns())));
    return {};
}

struct ReportLock::Private {
    explicit Private(const QString &reportPath) : file(reportPath + QStringLiteral(".lock")) {}
    QLockFile file;
};

// Only names the lock file, the report's path plus ".lock"; nothing is locked until lock() is
// called.
ReportLock::ReportLock(const QString &reportPath) : d_(new Private(reportPath))
{
    // Only a lock whose process is gone is stale: a run may take hours.
    d_->file.setStaleLockTime(0);
}

// Destroying the QLockFile also releases the lock if this object holds it, so the object must live
// as long as the report is in use.
ReportLock::~ReportLock()
{
    delete d_;
}

// Reads the error of the last attempt, so it has a meaning only after lock() has returned false.
bool ReportLock::heldByAnother() const
{
    return d_->file.error() == QLockFile::LockFailedError;
}

// Empty when there was no error or when another holder has the lock, which heldByAnother tells. An
// unknown error is narrowed down by the free space: zero bytes is reported as a full disk,
// anything else as full or not writable.
QString ReportLock::cause() const
{
    switch (d_->file.error()) {
    case QLockFile::NoError:
    case QLockFile::LockFailedError: return {};
    case QLockFile::PermissionError:
        return QStringLiteral("没有权限在报告所在的文件夹中建立文件 (no permission to make a file in the report's folder)");
    case QLockFile::UnknownError: break;
    }
    const QStorageInfo disk(QFileInfo(d_->file.fileName()).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() == 0)
        return QStringLiteral("磁盘已满 (no space left on the device)");
    return QStringLiteral("磁盘已满或无法写入 (the disk is full, or cannot be written)");
}

// Tries once without waiting. On failure a holder that is not null gets the program, pid and host
// from the lock file, or the lock file's path when these cannot be read. It is filled whatever the
// failure was, so heldByAnother must tell whether someone really holds the lock.
bool ReportLock::lock(QString *holder)
{
    if (d_->file.tryLock(0))
        return true;
    qint64 pid = 0;
    QString host;
    QString program;
    if (holder) {
        if (d_->file.getLockInfo(&pid, &host, &program))
            *holder = QStringLiteral("%1 (pid %2 on %3)").arg(program).arg(pid).arg(host);
        else
            *holder = QDir::toNativeSeparators(QFileInfo(d_->file.fileName()).absoluteFilePath());
    }
    return false;
}

} // namespace xiema
