#include "fleet_plan.h"

#include "csv_table.h"
#include "field_limits.h"
#include "fleet_report.h"
#include "rerun_check.h"
#include "xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace xiema {

namespace {

QString ColumnTitle(const QString &column)
{
    static const QMap<QString, QString> titles{{"account", QStringLiteral("account (账号)")},
                                               {"password", QStringLiteral("password (密码)")},
                                               {"phone", QStringLiteral("phone (终端手机号)")},
                                               {"id", QStringLiteral("id (终端ID)")}};
    return titles.value(column, column);
}

QString ColumnZh(const QString &column)
{
    static const QMap<QString, QString> titles{{"account", QStringLiteral("账号")},
                                               {"password", QStringLiteral("密码")},
                                               {"phone", QStringLiteral("终端手机号")},
                                               {"id", QStringLiteral("终端ID")}};
    return titles.value(column, column);
}

class Problems {
public:
    void Add(const QString &where, const QString &zh, const QString &en) { list_.append({where, zh, en}); }
    // A message the system has in one language only, such as a field rule's.
    void Add(const QString &where, const QString &message) { list_.append({where, message, message}); }
    QList<PlanProblem> List() const { return list_; }

private:
    QList<PlanProblem> list_;
};

std::optional<QByteArray> ReadWholeFile(const QString &path, Problems &problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems.Add(FilePlace(path, 0, 0), QStringLiteral("无法读取 (%1)").arg(file.errorString()),
                     QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

// The shared values the rows are checked against: a part whose own values are wrong is not
// blamed on every row as well.
bool MainUsable(const FleetProfile &profile)
{
    if (!profile.main)
        return false;
    for (int k = 0; k < 4; ++k) {
        if (!CheckOctet(profile.main->ip[size_t(k)], k + 1).isEmpty())
            return false;
    }
    return true;
}

bool GpsUsable(const FleetProfile &profile)
{
    return profile.gps && !profile.gps->address.isEmpty() && !profile.gps->port.isEmpty()
           && ValidateGpsSettings({profile.gps->address, profile.gps->port, "1", "1"}).isEmpty();
}

// The rows file's cells: a workbook (a zip, or a file named .xlsx) by its first sheet, anything
// else as CSV text.
CsvTable ReadTable(const QString &path, QByteArray bytes, const CsvRecordSink *sink = nullptr)
{
    if (bytes.startsWith("\xD0\xCF\x11\xE0")) {
        CsvTable table;
        table.problems.append({0, 0, QStringLiteral("这是旧的 .xls 格式: 请在表格软件中另存为 .xlsx 或 CSV"),
                               QStringLiteral("an old .xls workbook; save it again as .xlsx or CSV")});
        return table;
    }
    if (LooksLikeXlsx(bytes) || path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return ReadXlsx(bytes, {}, sink);
    return ParseCsv(std::move(bytes), sink);
}

// The column a header cell names, by any of its names in any letter case; empty for none.
QString ColumnOf(const QString &headerText)
{
    return FleetColumnNames().value(headerText.trimmed().toLower());
}

// The part of the profile a column's values are written by.
QString PartOf(const QString &column)
{
    return column == u"account" || column == u"password" ? QStringLiteral("main") : QStringLiteral("gps");
}

bool PartNamed(const FleetProfile &parts, const QString &part)
{
    return part == u"main" ? parts.main.has_value() : parts.gps.has_value();
}

bool AllDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

// How a spreadsheet shows a number it took the cell for: 1.2E+06 (any column), or 5001.0 where
// only digits belong. Either way the digits the dealer typed are no longer there.
bool SpreadsheetNumber(const QString &text, bool digitsExpected)
{
    QStringView v(text);
    if (v.startsWith(u'+') || v.startsWith(u'-'))
        v = v.sliced(1);
    const qsizetype e = v.indexOf(u'E', 0, Qt::CaseInsensitive);
    if (e > 0) {
        QStringView exponent = v.sliced(e + 1);
        if (exponent.startsWith(u'+') || exponent.startsWith(u'-'))
            exponent = exponent.sliced(1);
        QStringView mantissa = v.first(e);
        const qsizetype dot = mantissa.indexOf(u'.');
        const bool number = dot < 0 ? AllDigits(mantissa) : AllDigits(mantissa.first(dot)) && AllDigits(mantissa.sliced(dot + 1));
        if (number && AllDigits(exponent))
            return true;
    }
    const qsizetype dot = v.indexOf(u'.');
    return digitsExpected && dot > 0 && AllDigits(v.first(dot)) && AllDigits(v.sliced(dot + 1));
}

// What the header says: the known columns by cell, the unknown ones that look like a needed column
// misspelt (problems), and the rest that are left out (notes).
struct HeaderRead {
    QMap<QString, qsizetype> index; // column -> cell
    bool valid = true;
    QList<PlanProblem> problems;
    QList<PlanProblem> notes;
};

HeaderRead ReadHeader(const QString &path, const CsvTable &table, const FleetProfile &parts)
{
    HeaderRead read;
    const CsvRecord &header = table.header;
    const auto place = [&](const CsvCell &c) { return TablePlace(path, table, c.line, c.column); };
    const bool csv = table.sheet.isEmpty();
    QList<qsizetype> unknown;
    for (qsizetype k = 0; k < header.cells.size(); ++k) {
        const CsvCell &cell = header.cells[k];
        if (cell.text.trimmed().isEmpty())
            continue; // an empty column, as a spreadsheet leaves after the last one used
        const QString column = ColumnOf(cell.text);
        if (column.isEmpty()) {
            unknown << k;
            continue;
        }
        if (read.index.contains(column)) {
            const qsizetype first = read.index[column];
            read.problems.append({place(cell),
                                  QStringLiteral("%1 列与第 %2 列 (%3) 重复").arg(cell.text).arg(first + 1).arg(header.cells[first].text),
                                  QStringLiteral("column %1 repeats column %2 (%3)").arg(cell.text).arg(first + 1).arg(header.cells[first].text)});
            read.valid = false;
            continue;
        }
        read.index.insert(column, k);
    }
    // A name close to a needed column that is missing is a typo; any other is the dealer's own column.
    QSet<QString> suggested;
    QStringList ignored;
    for (const qsizetype k : unknown) {
        const CsvCell &cell = header.cells[k];
        const QString name = cell.text.trimmed();
        QStringList candidates;
        for (auto it = FleetColumnNames().begin(); it != FleetColumnNames().end(); ++it) {
            if (PartNamed(parts, PartOf(*it)) && !read.index.contains(*it) && !suggested.contains(*it))
                candidates << it.key();
        }
        const QString closest = Closest(name.toLower(), candidates);
        if (closest.isEmpty()) {
            ignored << name;
            continue;
        }
        suggested.insert(FleetColumnNames()[closest]);
        const QString suggestion = closest == QStringLiteral("终端id") ? QStringLiteral("终端ID") : closest;
        read.problems.append({place(cell), QStringLiteral("未知的列 %1%2").arg(name, DidYouMeanZh(suggestion)),
                              QStringLiteral("unknown column %1%2").arg(name, DidYouMean(suggestion))});
        read.valid = false;
    }
    const QString headerPlace = TablePlace(path, table, header.line, 0);
    if (!ignored.isEmpty())
        read.notes.append({headerPlace, QStringLiteral("忽略的列: %1").arg(ignored.join(QStringLiteral(", "))),
                           QStringLiteral("ignored columns (not written to any radio): %1").arg(ignored.join(QStringLiteral(", ")))});
    // Columns of a part the profile leaves out: a dealer may program only the main settings from a full sheet.
    const std::pair<QString, QString> partNames[]{{"main", QStringLiteral("主要设置")}, {"gps", QStringLiteral("GPS设置")}};
    for (const auto &[part, partZh] : partNames) {
        if (PartNamed(parts, part))
            continue;
        QStringList given;
        for (const QString &column : {QStringLiteral("account"), QStringLiteral("password"), QStringLiteral("phone"), QStringLiteral("id")}) {
            if (PartOf(column) == part && read.index.contains(column))
                given << header.cells[read.index.take(column)].text.trimmed();
        }
        if (!given.isEmpty()) {
            const QString partShown = part == u"gps" ? QStringLiteral("GPS") : partZh;
            read.notes.append({headerPlace,
                               QStringLiteral("%1中有 %2 列,但未勾选 %3").arg(csv ? QStringLiteral("CSV ") : QStringLiteral("表格"), partShown, partZh),
                               QStringLiteral("the rows have %1 columns (%2) but the profile has no [%3]; they are ignored")
                                   .arg(part == u"gps" ? QStringLiteral("GPS") : QStringLiteral("main"), given.join(QStringLiteral(", ")), part)});
        }
    }
    for (const QString &column : {QStringLiteral("account"), QStringLiteral("password"), QStringLiteral("phone"), QStringLiteral("id")}) {
        const QString part = PartOf(column);
        if (PartNamed(parts, part) && !read.index.contains(column) && !suggested.contains(column)) {
            read.problems.append({headerPlace,
                                  QStringLiteral("缺少%1列 (%2需要)").arg(ColumnZh(column), part == u"main" ? QStringLiteral("主要设置") : QStringLiteral("GPS设置")),
                                  QStringLiteral("no %1 column, which [%2] needs").arg(ColumnTitle(column), part)});
            read.valid = false;
        }
    }
    return read;
}

bool HasKnownColumn(const CsvRecord &header)
{
    return std::any_of(header.cells.begin(), header.cells.end(), [](const CsvCell &c) { return !ColumnOf(c.text).isEmpty(); });
}

// The rows as they are read, one record at a time: the header first, then each row checked and
// kept as a FleetRow, so a large sheet is never held whole as cells.
class RowReader {
public:
    RowReader(const QString &path, const FleetProfile &parts, FleetPlan &plan)
        : path_(path), parts_(parts), plan_(plan), mainUsable_(parts.main && MainUsable(parts)),
          gpsUsable_(parts.gps && GpsUsable(parts))
    {
    }

    void Take(const QString &sheet, CsvRecord &&record)
    {
        if (table_.header.line == 0) {
            table_.sheet = sheet;
            table_.header = std::move(record);
            Header();
            return;
        }
        ++rowCount_;
        if (usable_)
            Row(record);
    }

    // The header's and the rows' problems, in that order, and the notes.
    void Finish(Problems &problems, QList<PlanProblem> &notes)
    {
        if (table_.header.line == 0) {
            problems.Add(place(0, 0), QStringLiteral("文件是空的: 第一行应是标题, 如 账号,密码,终端手机号,终端ID"),
                         QStringLiteral("the file is empty; it needs a header line such as account,password,phone,id"));
            return;
        }
        if (!known_) {
            // Without a header the first radio's cells would be shown as column names, password and all.
            problems.Add(place(table_.header.line, 0),
                         QStringLiteral("第一行不是标题: 应写出各列的名称, 如 账号,密码,终端手机号,终端ID"),
                         QStringLiteral("the first line is not a header; it should name the columns, such as "
                                        "account,password,phone,id"));
            return;
        }
        for (const PlanProblem &p : columns_.problems)
            problems.Add(p.where, p.zh, p.en);
        notes << columns_.notes;
        if (rowCount_ == 0) {
            problems.Add(place(table_.header.line, 0), QStringLiteral("没有对讲机: 文件只有标题行, 没有数据行"),
                         QStringLiteral("no radios: the file has a header but no rows"));
            return;
        }
        for (const PlanProblem &p : rowProblems_.List())
            problems.Add(p.where, p.zh, p.en);
    }

    const CsvTable &table() const { return table_; }
    void Reserve(qsizetype rows)
    {
        plan_.rows.reserve(rows);
        accountLines_.reserve(rows);
        idLines_.reserve(rows);
    }

private:
    enum Field { Account, Password, Phone, Id };

    void Header()
    {
        known_ = HasKnownColumn(table_.header);
        if (!known_)
            return;
        columns_ = ReadHeader(path_, table_, parts_);
        usable_ = columns_.valid;
        width_ = table_.header.cells.size();
        for (int f = 0; f < 4; ++f)
            at[size_t(f)] = columns_.index.value(fieldNames[size_t(f)], -1);
    }

    QString place(int line, int column) const { return TablePlace(path_, table_, line, column); }

    void Row(const CsvRecord &record)
    {
        Problems &problems = rowProblems_;
        const qsizetype width = width_;
        const bool csv = table_.sheet.isEmpty();
        const bool mainUsable = mainUsable_;
        const bool gpsUsable = gpsUsable_;
        FleetPlan &plan = plan_;
        QHash<QString, int> &accountLines = accountLines_;
        QHash<QString, int> &idLines = idLines_;
        // Cells past the header's last column count only when they hold something: a spreadsheet
        // writes empty trailing cells, while a shifted row would put wrong values into radios.
        qsizetype filled = record.cells.size();
        while (filled > width && record.cells[filled - 1].text.isEmpty())
            --filled;
        if (filled > width) {
            qsizetype first = width;
            while (record.cells[first].text.isEmpty())
                ++first;
            const CsvCell &extra = record.cells[first];
            problems.Add(place(record.line, extra.column),
                         QStringLiteral("这一行有 %1 格, 标题行只有 %2 格").arg(filled).arg(width),
                         QStringLiteral("this row has %1 cells, the header %2").arg(filled).arg(width));
            return;
        }
        std::array<CsvCell, 4> cells;
        for (int f = 0; f < 4; ++f) {
            const qsizetype k = at[size_t(f)];
            if (k >= 0 && k < record.cells.size())
                cells[size_t(f)] = record.cells[k];
            else // a row cut short (as Excel saves rows after the sixteenth) is empty there
                cells[size_t(f)] = CsvCell{QString(), record.line, csv || k < 0 ? 0 : int(k + 1)};
        }
        const auto cellPlace = [&](Field f) { return place(record.line, cells[size_t(f)].column); };
        FleetRow row{record.line, cells[Account].text, cells[Password].text, cells[Phone].text, cells[Id].text};
        bool complete = true;
        for (int f = 0; f < 4; ++f) {
            if (at[size_t(f)] < 0)
                continue;
            const QString &column = fieldNames[size_t(f)];
            const QString &text = cells[size_t(f)].text;
            const bool digitsOnly = f == Phone || f == Id;
            if (text.isEmpty()) {
                problems.Add(cellPlace(Field(f)), QStringLiteral("%1为空").arg(ColumnZh(column)),
                             QStringLiteral("%1 is empty").arg(ColumnTitle(column)));
                complete = false;
            } else if (text.contains(u'\n') || text.contains(u'\r')) {
                // Alt+Enter in a spreadsheet: the radio's fields hold one line.
                problems.Add(cellPlace(Field(f)),
                             QStringLiteral("%1的单元格中有换行 (Alt+Enter): 写入对讲机的值只能是一行").arg(ColumnZh(column)),
                             QStringLiteral("the %1 cell holds a line break (Alt+Enter); a value for the radio is one line")
                                 .arg(ColumnTitle(column)));
                complete = false;
            } else if (f == Password) {
                continue; // a password may have any character the radio takes
            } else if (text.front().isSpace() || text.back().isSpace()) {
                problems.Add(cellPlace(Field(f)), QStringLiteral("%1 \"%2\" 前后有空格: 请删去空格").arg(ColumnZh(column), text),
                             QStringLiteral("%1 \"%2\" has blanks at its start or end; remove them").arg(ColumnTitle(column), text));
                complete = false;
            } else if (!(digitsOnly && AllDigits(text)) && SpreadsheetNumber(text, digitsOnly)) {
                problems.Add(cellPlace(Field(f)),
                             QStringLiteral("%1 %2: Excel 把 5001 显示成了 5001.0 / 1.2E+06: 请把该列设为文本后重新保存")
                                 .arg(ColumnZh(column), text),
                             QStringLiteral("%1 %2 is a spreadsheet's way of showing a number (5001 as 5001.0 or 1.2E+06); "
                                            "set the column's format to Text, type the values again and save")
                                 .arg(ColumnTitle(column), text));
                complete = false;
            }
        }
        const auto unique = [&](Field f, QHash<QString, int> &seen) {
            const QString &value = cells[size_t(f)].text;
            if (value.isEmpty() || at[size_t(f)] < 0)
                return;
            const auto it = seen.constFind(value);
            if (it == seen.constEnd()) {
                seen.insert(value, record.line);
                return;
            }
            const QString &column = fieldNames[size_t(f)];
            problems.Add(cellPlace(f),
                         QStringLiteral("%1 %2 与第 %3 行重复: 每台对讲机要有自己的%1").arg(ColumnZh(column), value).arg(*it),
                         QStringLiteral("%1 %2 is on line %3 too; each radio needs its own").arg(ColumnTitle(column), value).arg(*it));
        };
        unique(Account, accountLines);
        unique(Id, idLines);
        if (complete && mainUsable) {
            const QString why = ValidateMainSettings(plan.MainFor(row));
            if (!why.isEmpty()) {
                FleetRow accountOnly = row;
                accountOnly.password = QStringLiteral("0");
                const bool accountAtFault = !ValidateMainSettings(plan.MainFor(accountOnly)).isEmpty();
                problems.Add(cellPlace(accountAtFault ? Account : Password), why);
            }
        }
        if (complete && gpsUsable) {
            const QString why = ValidateGpsSettings(plan.GpsFor(row));
            if (!why.isEmpty()) {
                FleetRow phoneOnly = row;
                phoneOnly.id = QStringLiteral("0");
                const bool phoneAtFault = !ValidateGpsSettings(plan.GpsFor(phoneOnly)).isEmpty();
                problems.Add(cellPlace(phoneAtFault ? Phone : Id), why);
            }
        }
        plan.rows.append(row);
    }

    const QString &path_;
    const FleetProfile &parts_;
    FleetPlan &plan_;
    const bool mainUsable_;
    const bool gpsUsable_;
    CsvTable table_; // the header alone, and the sheet's name
    bool known_ = false;
    bool usable_ = false;
    HeaderRead columns_;
    qsizetype width_ = 0;
    const std::array<QString, 4> fieldNames{QStringLiteral("account"), QStringLiteral("password"),
                                            QStringLiteral("phone"), QStringLiteral("id")};
    std::array<qsizetype, 4> at{};
    QHash<QString, int> accountLines_;
    QHash<QString, int> idLines_;
    int rowCount_ = 0;
    Problems rowProblems_;
};

void ReadRows(const QString &path, QByteArray bytes, const FleetProfile &parts, FleetPlan &plan,
              Problems &problems, QList<PlanProblem> &notes)
{
    RowReader reader(path, parts, plan);
    // About a row per line end (or per row of a sheet): room made once, not doubled as rows come.
    reader.Reserve(LooksLikeXlsx(bytes) ? 0 : bytes.count('\n'));
    const CsvRecordSink sink = [&reader](const QString &sheet, CsvRecord &&record) {
        reader.Take(sheet, std::move(record));
    };
    CsvTable table = ReadTable(path, std::move(bytes), &sink);
    if (!table.problems.isEmpty()) {
        // Cells after a broken quote are not where the dealer thinks they are: only the break is told.
        table.sheet = reader.table().sheet;
        for (const CsvProblem &p : table.problems)
            problems.Add(TablePlace(path, table, p.line, p.column), p.zh, p.en);
        plan.rows.clear();
        return;
    }
    reader.Finish(problems, notes);
}

bool SameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The rows and the report checked against a profile whose own problems are already known.
FleetPlanResult CheckPlan(const FleetProfile &profile, const QList<PlanProblem> &profileProblems,
                          const QString &rowsPath, const QString &reportPath, const ProfileOrigin *origin)
{
    Problems problems;
    QList<PlanProblem> notes;
    FleetPlan plan;
    plan.main = profile.main;
    plan.apn = profile.apn;
    plan.gps = profile.gps;
    const bool named = profile.main || profile.apn || profile.gps;
    if (auto bytes = ReadWholeFile(rowsPath, problems); bytes && named)
        ReadRows(rowsPath, std::move(*bytes), profile, plan, problems, notes);

    if (SameFile(reportPath, rowsPath) || (origin && SameFile(reportPath, origin->path)))
        problems.Add(QDir::toNativeSeparators(reportPath), QStringLiteral("报告文件必须是单独的文件, 不能是配置文件或表格"),
                     QStringLiteral("the report must be a file of its own, not the profile or the rows"));
    else if (QString zh, why = ReportProblem(reportPath, &zh); !why.isEmpty())
        problems.Add(QString(), QStringLiteral("报告文件不能使用: %1").arg(zh), why);

    FleetPlanResult result;
    result.notes = notes;
    result.problems = profileProblems + problems.List() + ChangedRowProblems(plan.rows, rowsPath, reportPath);
    if (result.problems.isEmpty())
        result.plan = plan;
    return result;
}

} // namespace

QString FleetRowKey(const QString &account, const QString &id)
{
    // The length keeps "12"+"3" apart from "1"+"23".
    return QStringLiteral("%1:%2%3").arg(account.size()).arg(account, id);
}

MainSettings FleetPlan::MainFor(const FleetRow &row) const
{
    MainSettings s;
    if (main) {
        s.ip = main->ip;
        s.phoneOn = main->phoneOn;
    }
    s.account = row.account;
    s.password = row.password;
    return s;
}

GpsSettings FleetPlan::GpsFor(const FleetRow &row) const
{
    GpsSettings s;
    if (gps) {
        s.address = gps->address;
        s.port = gps->port;
    }
    s.phone = row.phone;
    s.id = row.id;
    return s;
}

FleetPlanResult CheckFleetPlan(const FleetProfile &profile, const QString &rowsPath, const QString &reportPath,
                               const ProfileOrigin *origin)
{
    return CheckPlan(profile, CheckFleetProfile(profile, origin), rowsPath, reportPath, origin);
}

FleetPlanResult ReadFleetPlan(const QString &profilePath, const QString &rowsPath, const QString &reportPath)
{
    const FleetProfileRead read = LoadFleetProfile(profilePath);
    return CheckPlan(read.profile, read.problems, rowsPath, reportPath, &read.origin);
}

const QMap<QString, QString> &FleetColumnNames()
{
    // Keys in lower case: a header is matched whatever its letter case.
    static const QMap<QString, QString> names{
        {"account", "account"},
        {"password", "password"},
        {"account_password", "password"},
        {"phone", "phone"},
        {"terminal_phone", "phone"},
        {"id", "id"},
        {"terminal_id", "id"},
        {QStringLiteral("账号"), "account"},
        {QStringLiteral("密码"), "password"},
        {QStringLiteral("账号密码"), "password"},
        {QStringLiteral("手机号"), "phone"},
        {QStringLiteral("终端手机号"), "phone"},
        {QStringLiteral("终端id"), "id"},
    };
    return names;
}

QList<FleetJob> FleetJobs(const FleetPlan &plan)
{
    QList<FleetJob> jobs;
    for (const FleetRow &row : plan.rows) {
        FleetJob job;
        job.key = row.Key();
        job.account = row.account;
        job.terminalId = row.id;
        job.line = row.line;
        if (plan.main)
            job.main = plan.MainFor(row);
        job.apn = plan.apn;
        if (plan.gps)
            job.gps = plan.GpsFor(row);
        jobs << job;
    }
    return jobs;
}

QList<FleetRow> PreviewFleetRows(const QString &rowsPath, QString *error, const FleetProfile *parts,
                                 QList<PlanProblem> *notes)
{
    QFile file(rowsPath);
    const QString shown = QDir::toNativeSeparators(rowsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: 无法读取 (%2)").arg(shown, file.errorString());
        return {};
    }
    const CsvTable table = ReadTable(rowsPath, file.readAll());
    if (!table.problems.isEmpty()) {
        const CsvProblem &p = table.problems.first();
        *error = TablePlace(rowsPath, table, p.line, p.column) + QStringLiteral(": ") + p.zh;
        return {};
    }
    if (!HasKnownColumn(table.header)) {
        // Without a header the first radio's cells would show as column names, password and all.
        *error = QStringLiteral("%1: 第一行不是标题: 应写出各列的名称, 如 账号,密码,终端手机号,终端ID").arg(shown);
        return {};
    }
    // Every column is shown; which are used is the plan check's matter.
    FleetProfile everything;
    everything.main = FleetMainProfile{};
    everything.gps = FleetGpsProfile{};
    const HeaderRead columns = ReadHeader(rowsPath, table, everything);
    if (notes)
        *notes = ReadHeader(rowsPath, table, parts ? *parts : everything).notes;
    QList<FleetRow> rows;
    rows.reserve(table.rows.size());
    for (const CsvRecord &record : table.rows) {
        const auto cell = [&](const QString &column) {
            const qsizetype k = columns.index.value(column, -1);
            return k >= 0 && k < record.cells.size() ? record.cells[k].text : QString();
        };
        rows << FleetRow{record.line, cell("account"), QString(), cell("phone"), cell("id")};
    }
    return rows;
}

QString DefaultReportPath(const QString &rowsPath)
{
    const QFileInfo rows(rowsPath);
    return rows.dir().filePath(rows.completeBaseName() + QStringLiteral("-报告.csv"));
}

} // namespace xiema
