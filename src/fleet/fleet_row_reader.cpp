#include "fleet/fleet_row_reader.h"

#include "radio/field_limits.h"
#include "fleet/fleet_columns.h"
#include "radio/radio_number.h"
#include "fleet/repeated_text.h"
#include "fleet/threaded_record_sink.h"
#include "sheets/xlsx_reader.h"

#include <algorithm>

namespace xiema {

namespace {

class Problems {
public:
    void Add(const Message &where, const QString &zh, const QString &en) { list_.append({where, {zh, en}}); }
    // A message the system has in one language only, such as a field rule's.
    void Add(const Message &where, const QString &message) { list_.append({where, {message, message}}); }
    QList<PlanProblem> List() const { return list_; }
    qsizetype Size() const { return list_.size(); }
    void Replace(qsizetype k, const QString &zh, const QString &en) { list_[k].what = {zh, en}; }

private:
    QList<PlanProblem> list_;
};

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

bool AllDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

// How a spreadsheet shows a number it took the cell for: 1.2E+06 (any column), or 5001.0 where
// only digits belong. Either way the digits the dealer typed are no longer there.
bool SpreadsheetNumber(const QString &text, bool digitsExpected)
{
    // Most values have neither an exponent nor a point: told at a glance.
    if (std::none_of(text.begin(), text.end(), [](QChar ch) { return ch == u'.' || ch == u'e' || ch == u'E'; }))
        return false;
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

// The separator as the dealer knows it.
QString SeparatorName(QChar separator)
{
    return separator == u';' ? QStringLiteral("\";\"") : separator == u'\t' ? QStringLiteral("tab") : QStringLiteral("\",\"");
}

// What a spreadsheet shows in a cell whose formula failed; in a CSV the same text.
bool IsErrorText(QStringView text)
{
    static const QStringList errors{"#N/A", "#VALUE!", "#REF!", "#DIV/0!", "#NUM!", "#NAME?", "#NULL!"};
    return text.startsWith(u'#') && errors.contains(text.trimmed());
}

// Why a value column's cell cannot be written as it is: what it shows, what it holds, and the fix.
// A password's value is never told, only the cell.
Message Doubt(const SheetCell &cell, const QString &column, bool secret)
{
    const Message name = ColumnName(column);
    const QString &zhName = name.zh;
    const QString &enName = name.en;
    switch (cell.doubt) {
    case CellDoubt::NoResult:
        return {QStringLiteral("%1的单元格是没有保存结果的公式: 请先在表格软件中打开并保存文件").arg(zhName),
                QStringLiteral("the %1 cell holds a formula whose result was never saved; open and save the file in the "
                               "spreadsheet program first")
                    .arg(enName)};
    case CellDoubt::Formatted: {
        const QString fix = QStringLiteral("set the column to Text and type the value again");
        const QString fixZh = QStringLiteral("请把该列设为文本格式后重新输入");
        if (secret)
            return {QStringLiteral("%1的单元格是格式为 \"%2\" 的数字, 显示的不是它保存的值: %3").arg(zhName, cell.format, fixZh),
                    QStringLiteral("the %1 cell holds a number in the format \"%2\", which shows other than it holds; %3")
                        .arg(enName, cell.format, fix)};
        const QString shownEn = cell.shown.isEmpty() ? QStringLiteral("it in the format \"%1\"").arg(cell.format) : cell.shown;
        const QString shownZh = cell.shown.isEmpty() ? QStringLiteral("格式 \"%1\" 的值").arg(cell.format) : cell.shown;
        return {QStringLiteral("%1的单元格显示 %2, 保存的是 %3: %4").arg(zhName, shownZh, cell.text, fixZh),
                QStringLiteral("the %1 cell shows %2, holds %3: %4").arg(enName, shownEn, cell.text, fix)};
    }
    case CellDoubt::Boolean:
        return {QStringLiteral("%1的单元格是逻辑值 %2, 不是文字: 请把该列设为文本格式后重新输入").arg(zhName, cell.text),
                QStringLiteral("the %1 cell holds the logical value %2, not a text: set the column to Text and type the "
                               "value again")
                    .arg(enName, cell.text)};
    case CellDoubt::Error:
    case CellDoubt::None:
        break;
    }
    return {QStringLiteral("%1的单元格是错误值 %2: 请改正公式或填入要写入的值").arg(zhName, cell.text.trimmed()),
            QStringLiteral("the %1 cell shows the error %2; correct its formula or type the value").arg(enName, cell.text.trimmed())};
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

    void Take(const SheetTable &about, SheetRow &&record)
    {
        if (table_.header.line == 0) {
            table_.sheet = about.sheet;
            table_.separator = about.separator;
            table_.otherSheets = about.otherSheets;
            table_.hiddenColumns = about.hiddenColumns;
            table_.header = std::move(record);
            // A sheet that states its size gets room for that many rows, never more than its bytes
            // could hold.
            Reserve(about.statedRows > 0 ? std::min<qsizetype>(about.statedRows, mostRows_) : mostRows_);
            Header();
            return;
        }
        ++rowCount_;
        // A row the sheet hides is one the dealer does not see: it is never programmed unseen.
        if (record.hidden) {
            hiddenLines_ << record.line;
            return;
        }
        if (usable_)
            Row(record);
    }

    // What only the end of a sheet tells: an empty cell that is part of a merged one says so.
    void Merged(const QList<CellRange> &merged)
    {
        for (const EmptyCell &empty : emptyCells_) {
            for (const CellRange &range : merged) {
                if (!range.contains(empty.line, empty.column) || (empty.line == range.top && empty.column == range.left))
                    continue;
                const QString first = SheetColumnName(range.left) + QString::number(range.top);
                const QString whole = first + u':' + SheetColumnName(range.right) + QString::number(range.bottom);
                rowProblems_.Replace(empty.problem,
                                     QStringLiteral("%1的单元格属于合并单元格 %2, 值只在 %3 中: 请取消合并并在每一行填入值")
                                         .arg(ColumnName(empty.column_).zh, whole, first),
                                     QStringLiteral("the %1 cell is part of the merged cell %2, whose value is in %3 "
                                                    "alone; unmerge the cells and fill in every row")
                                         .arg(ColumnName(empty.column_).en, whole, first));
                break;
            }
        }
    }

    // The header's and the rows' problems, in that order, and the notes.
    void Finish(QList<PlanProblem> &problems, QList<PlanProblem> &notes)
    {
        if (table_.header.line == 0) {
            problems.append({place(0, 0), {QStringLiteral("文件是空的: 第一行应是标题, 如 账号,密码,终端手机号,终端ID"),
                             QStringLiteral("the file is empty; it needs a header line such as account,password,phone,id")}});
            return;
        }
        if (!known_) {
            // Without a header the first radio's cells would be shown as column names, password and all.
            QString zh = QStringLiteral("第一行不是标题: 应写出各列的名称, 如 账号,密码,终端手机号,终端ID");
            QString en = QStringLiteral("the first line is not a header; it should name the columns, such as "
                                        "account,password,phone,id");
            if (!table_.sheet.isEmpty()) {
                const QString others = table_.otherSheets.join(QStringLiteral(", "));
                zh += table_.otherSheets.isEmpty()
                          ? QStringLiteral(" (只读取工作表 %1)").arg(table_.sheet)
                          : QStringLiteral(" (只读取工作表 %1; 其他可见的工作表: %2)").arg(table_.sheet, others);
                en += table_.otherSheets.isEmpty()
                          ? QStringLiteral(" (only the sheet %1 is read)").arg(table_.sheet)
                          : QStringLiteral(" (only the sheet %1 is read; the other visible sheets: %2)").arg(table_.sheet, others);
            } else {
                zh += QStringLiteral(" (按分隔符 %1 读取)").arg(SeparatorName(table_.separator));
                en += QStringLiteral(" (read with %1 as the separator)").arg(SeparatorName(table_.separator));
            }
            problems.append({RowPlace(path_, table_, table_.header), {zh, en}});
            return;
        }
        for (const PlanProblem &p : columns_.problems)
            problems.append({p.where, p.what});
        notes << columns_.notes;
        if (!hiddenLines_.isEmpty()) {
            QStringList lines;
            for (int line : hiddenLines_.first(std::min<qsizetype>(hiddenLines_.size(), 20)))
                lines << QString::number(line);
            if (hiddenLines_.size() > 20)
                lines << QStringLiteral("…");
            const QString list = lines.join(QStringLiteral(", "));
            problems.append({place(hiddenLines_.first(), 0),
                             {QStringLiteral("第 %1 行在表格中被隐藏 (手动或被筛选), 但有内容: 请取消隐藏并检查这些行, 或删除它们").arg(list),
                             QStringLiteral("row%1 %2 %3 hidden in the sheet (by hand or by a filter) but hold%4 values; "
                                            "unhide and check them, or delete them")
                                 .arg(hiddenLines_.size() > 1 ? QStringLiteral("s") : QString(), list,
                                      hiddenLines_.size() > 1 ? QStringLiteral("are") : QStringLiteral("is"),
                                      hiddenLines_.size() > 1 ? QString() : QStringLiteral("s"))}});
        }
        if (rowCount_ == 0) {
            problems.append({RowPlace(path_, table_, table_.header), {QStringLiteral("没有对讲机: 文件只有标题行, 没有数据行"),
                             QStringLiteral("no radios: the file has a header but no rows")}});
            return;
        }
        for (const PlanProblem &p : rowProblems_.List())
            problems.append({p.where, p.what});
    }

    const SheetTable &table() const { return table_; }
    // At most how many rows the file can hold, for the room made once its header is read.
    void MostRows(qsizetype rows) { mostRows_ = rows; }

private:
    void Reserve(qsizetype rows)
    {
        plan_.rows.reserve(rows);
        accounts_.Reserve(rows);
        phones_.Reserve(rows);
        ids_.Reserve(rows);
    }

    enum Field { Account, Password, Phone, Id };

    void Header()
    {
        known_ = HasKnownColumn(table_.header);
        if (!known_)
            return;
        columns_ = ReadHeader(path_, table_, parts_);
        width_ = table_.header.cells.size();
        for (qsizetype k = 0; k < width_; ++k) {
            if (table_.header.cells[k].text.trimmed().isEmpty())
                unheaded_.append(k);
        }
        for (int f = 0; f < 4; ++f) {
            at[size_t(f)] = columns_.index.value(fieldNames[size_t(f)], -1);
            // A hidden column's values would reach radios without the dealer seeing them.
            const qsizetype k = at[size_t(f)];
            if (k >= 0 && table_.hiddenColumns.contains(int(k + 1))) {
                const SheetCell &cell = table_.header.cells[k];
                columns_.problems.append({place(cell.line, cell.column),
                                          {QStringLiteral("%1列在表格中被隐藏: 请取消隐藏并检查该列").arg(ColumnName(fieldNames[size_t(f)]).zh),
                                          QStringLiteral("the %1 column is hidden in the sheet; unhide it and check its values")
                                              .arg(ColumnName(fieldNames[size_t(f)]).en)}});
                columns_.valid = false;
            }
        }
        serialAt_ = columns_.index.value(QStringLiteral("serial"), -1);
        plan_.numbered = serialAt_ >= 0;
        if (serialAt_ >= 0 && table_.hiddenColumns.contains(int(serialAt_ + 1))) {
            const SheetCell &cell = table_.header.cells[serialAt_];
            columns_.problems.append({place(cell.line, cell.column), {QStringLiteral("机身号列在表格中被隐藏: 请取消隐藏并检查该列"),
                                      QStringLiteral("the serial (机身号) column is hidden in the sheet; unhide it and check its values")}});
            columns_.valid = false;
        }
        usable_ = columns_.valid;
    }

    // The row's number, when the rows have a number column: every radio needs its own, as its
    // label gives it, since the scan of that label picks the row.
    QString Serial(const SheetRow &record, int rowNumber, qsizetype index)
    {
        if (serialAt_ < 0)
            return {};
        const bool csv = table_.sheet.isEmpty();
        const SheetCell missing{QString(), record.line, csv ? 0 : int(serialAt_ + 1)};
        const SheetCell *found = RecordCell(record, serialAt_);
        const SheetCell &cell = found ? *found : missing;
        const Message where = csv ? CellPlace(path_, table_, record, serialAt_) : place(record.line, cell.column);
        const QString column = QStringLiteral("serial");
        if (cell.doubt != CellDoubt::None || IsErrorText(cell.text)) {
            const Message doubt = Doubt(cell, column, false);
            rowProblems_.Add(where, doubt.zh, doubt.en);
            return {};
        }
        if (!cell.text.trimmed().isEmpty() && !AllDigits(cell.text.trimmed()) && SpreadsheetNumber(cell.text.trimmed(), true)) {
            rowProblems_.Add(where,
                             QStringLiteral("机身号 %1: Excel 把长数字显示成了 4.90154E+14: 请把该列设为文本后重新输入").arg(cell.text),
                             QStringLiteral("serial (机身号) %1 is a spreadsheet's way of showing a long number; set the "
                                            "column's format to Text, type the values again and save")
                                 .arg(cell.text));
            return {};
        }
        Message why;
        const std::optional<RadioNumber> number = ParseRadioNumber(cell.text, &why);
        if (!number) {
            rowProblems_.Add(where, why.zh, why.en);
            return {};
        }
        const int earlier = serials_.Earlier(number->text, index, rowNumber, [this](qsizetype k) -> const QString & {
            return plan_.rows[k].serial;
        });
        if (earlier >= 0)
            rowProblems_.Add(where, QStringLiteral("机身号 %1 与第 %2 行重复: 每台对讲机要有自己的机身号").arg(number->text).arg(earlier),
                             QStringLiteral("serial (机身号) %1 is on row %2 too; each radio has its own").arg(number->text).arg(earlier));
        return number->text;
    }

    Message place(int line, int column) const { return SamePlace(TablePlace(path_, table_, line, column)); }

    void Row(const SheetRow &record)
    {
        Problems &problems = rowProblems_;
        const qsizetype width = width_;
        const bool csv = table_.sheet.isEmpty();
        const bool mainUsable = mainUsable_;
        const bool gpsUsable = gpsUsable_;
        FleetPlan &plan = plan_;
        // Cells past the header's last column count only when they hold something: a spreadsheet
        // writes empty trailing cells, while a shifted row would put wrong values into radios.
        qsizetype filled = record.chosen ? record.filled : record.cells.size();
        while (!record.chosen && filled > width && record.cells[filled - 1].text.trimmed().isEmpty()
               && record.cells[filled - 1].doubt == CellDoubt::None)
            --filled;
        if (filled > width) {
            // The first cell past the header that holds anything: kept as the row's stray cell
            // unless one without a header came before it.
            int extraColumn = int(filled);
            if (record.chosen && record.stray >= width)
                extraColumn = record.stray + 1;
            for (qsizetype first = width; !record.chosen && first < filled; ++first) {
                if (!record.cells[first].text.trimmed().isEmpty() || record.cells[first].doubt != CellDoubt::None) {
                    extraColumn = int(first + 1);
                    break;
                }
            }
            problems.Add(csv ? CsvRowPlace(path_, record.row) : place(record.line, extraColumn),
                         QStringLiteral("这一行有 %1 格, 标题行只有 %2 格").arg(filled).arg(width),
                         QStringLiteral("this row has %1 cells, the header %2").arg(filled).arg(width));
            return;
        }
        // A value under a column without a header is one the dealer may think is written: it is
        // told once a column.
        // Read with the column choice, the row's one such cell is its stray cell.
        const qsizetype firstUnheaded = !record.chosen ? 0 : record.stray >= 0 && record.stray < width ? unheaded_.indexOf(record.stray) : -1;
        for (qsizetype u = std::max<qsizetype>(firstUnheaded, 0); firstUnheaded >= 0 && u < unheaded_.size(); ++u) {
            const qsizetype k = unheaded_[u];
            const SheetCell *found = RecordCell(record, k);
            if (!found)
                break;
            const SheetCell &cell = *found;
            if (cell.doubt == CellDoubt::None && cell.text.trimmed().isEmpty())
                continue;
            unheaded_.removeAt(u);
            const QString shown = cell.text.size() > 20 ? cell.text.left(20) + QStringLiteral("…") : cell.text;
            problems.Add(csv ? CellPlace(path_, table_, record, k) : place(record.line, cell.column),
                         QStringLiteral("单元格中有 \"%1\", 但该列没有标题: 请在标题行写上该列的名称, 或删去该列的值").arg(shown),
                         QStringLiteral("the cell holds \"%1\" in a column without a header; name the column in the header "
                                        "row, or delete its values")
                             .arg(shown));
            break;
        }
        // The four value cells, where the record holds them; no copies.
        std::array<const SheetCell *, 4> cells{};
        std::array<SheetCell, 4> missing;
        for (int f = 0; f < 4; ++f) {
            const qsizetype k = at[size_t(f)];
            if (const SheetCell *cell = k >= 0 ? RecordCell(record, k) : nullptr) {
                cells[size_t(f)] = cell;
            } else { // a row cut short (as Excel saves rows after the sixteenth) is empty there
                missing[size_t(f)] = SheetCell{QString(), record.line, csv || k < 0 ? 0 : int(k + 1)};
                cells[size_t(f)] = &missing[size_t(f)];
            }
        }
        const auto cellPlace = [&](Field f) {
            return csv ? CellPlace(path_, table_, record, at[size_t(f)]) : place(record.line, cells[size_t(f)]->column);
        };
        const int rowNumber = csv ? record.row : record.line;
        FleetRow row{rowNumber, cells[Account]->text, cells[Password]->text, cells[Phone]->text, cells[Id]->text, {}};
        bool complete = true;
        for (int f = 0; f < 4; ++f) {
            if (at[size_t(f)] < 0)
                continue;
            const QString &column = fieldNames[size_t(f)];
            const SheetCell &cell = *cells[size_t(f)];
            const QString &text = cell.text;
            const bool digitsOnly = f == Phone || f == Id;
            if (cell.doubt != CellDoubt::None || IsErrorText(text)) {
                const Message doubt = Doubt(cell, column, f == Password);
                problems.Add(cellPlace(Field(f)), doubt.zh, doubt.en);
                complete = false;
            } else if (text.isEmpty()) {
                if (!csv)
                    emptyCells_.append({int(problems.Size()), record.line, cell.column, column});
                problems.Add(cellPlace(Field(f)), QStringLiteral("%1为空").arg(ColumnName(column).zh),
                             QStringLiteral("%1 is empty").arg(ColumnName(column).en));
                complete = false;
            } else if (std::any_of(text.begin(), text.end(), [](QChar ch) { return ch == u'\n' || ch == u'\r'; })) {
                // Alt+Enter in a spreadsheet: the radio's fields hold one line.
                problems.Add(cellPlace(Field(f)),
                             QStringLiteral("%1的单元格中有换行 (Alt+Enter): 写入对讲机的值只能是一行").arg(ColumnName(column).zh),
                             QStringLiteral("the %1 cell holds a line break (Alt+Enter); a value for the radio is one line")
                                 .arg(ColumnName(column).en));
                complete = false;
            } else if (f == Password && (text.front().isSpace() || text.back().isSpace())) {
                // The same sheet saved as CSV or workbook gives one password: blanks are never guessed away.
                problems.Add(cellPlace(Field(f)), QStringLiteral("密码前后有空白: 请删去空白"),
                             QStringLiteral("password (密码) has blanks at its start or end; remove them"));
                complete = false;
            } else if (f == Password) {
                continue; // a password may have any other character the radio takes
            } else if (text.front().isSpace() || text.back().isSpace()) {
                problems.Add(cellPlace(Field(f)), QStringLiteral("%1 \"%2\" 前后有空格: 请删去空格").arg(ColumnName(column).zh, text),
                             QStringLiteral("%1 \"%2\" has blanks at its start or end; remove them").arg(ColumnName(column).en, text));
                complete = false;
            } else if (!(digitsOnly && AllDigits(text)) && SpreadsheetNumber(text, digitsOnly)) {
                problems.Add(cellPlace(Field(f)),
                             QStringLiteral("%1 %2: Excel 把 5001 显示成了 5001.0 / 1.2E+06: 请把该列设为文本后重新保存")
                                 .arg(ColumnName(column).zh, text),
                             QStringLiteral("%1 %2 is a spreadsheet's way of showing a number (5001 as 5001.0 or 1.2E+06); "
                                            "set the column's format to Text, type the values again and save")
                                 .arg(ColumnName(column).en, text));
                complete = false;
            }
        }
        // The row is the plan's next: earlier rows' texts are found by their index.
        const qsizetype index = plan.rows.size();
        const auto unique = [&](Field f, RepeatedText &seen, QString FleetRow::*field) {
            const QString &value = cells[size_t(f)]->text;
            if (value.isEmpty() || at[size_t(f)] < 0)
                return;
            const int earlier = seen.Earlier(value, index, rowNumber, [&plan, field](qsizetype k) -> const QString & {
                return plan.rows[k].*field;
            });
            if (earlier < 0)
                return;
            const QString &column = fieldNames[size_t(f)];
            problems.Add(cellPlace(f),
                         QStringLiteral("%1 %2 与第 %3 行重复: 每台对讲机要有自己的%1").arg(ColumnName(column).zh, value).arg(earlier),
                         QStringLiteral("%1 %2 is on row %3 too; each radio needs its own").arg(ColumnName(column).en, value).arg(earlier));
        };
        unique(Account, accounts_, &FleetRow::account);
        unique(Phone, phones_, &FleetRow::phone);
        unique(Id, ids_, &FleetRow::id);
        row.serial = Serial(record, rowNumber, index);
        // The shared parts are sound (checked once): only the row's own values are checked here.
        if (complete && mainUsable) {
            // The radio's field rule says it in both languages, naming a character the radio
            // cannot hold, except in a password.
            const Message why = ValidateMainAccount(row.account, row.password);
            if (!why.isEmpty()) {
                const bool accountAtFault = !ValidateMainAccount(row.account, QStringLiteral("0")).isEmpty();
                problems.Add(cellPlace(accountAtFault ? Account : Password), why.zh, why.en);
            }
        }
        if (complete && gpsUsable) {
            const Message why = ValidateGpsTerminal(row.phone, row.id);
            if (!why.isEmpty()) {
                const bool phoneAtFault = !ValidateGpsTerminal(row.phone, QStringLiteral("0")).isEmpty();
                problems.Add(cellPlace(phoneAtFault ? Phone : Id), why.zh, why.en);
            }
        }
        plan.rows.append(std::move(row));
    }

    const QString &path_;
    const FleetProfile &parts_;
    FleetPlan &plan_;
    const bool mainUsable_;
    const bool gpsUsable_;
    SheetTable table_; // the header alone, and the sheet's name
    bool known_ = false;
    bool usable_ = false;
    HeaderRead columns_;
    qsizetype width_ = 0;
    const std::array<QString, 4> fieldNames{QStringLiteral("account"), QStringLiteral("password"),
                                            QStringLiteral("phone"), QStringLiteral("id")};
    std::array<qsizetype, 4> at{};
    struct EmptyCell {
        int problem;
        int line;
        int column;
        QString column_;
    };
    QList<EmptyCell> emptyCells_;
    QList<int> hiddenLines_;
    QList<qsizetype> unheaded_; // the header's blank cells whose column has held no value yet
    RepeatedText accounts_;
    RepeatedText phones_;
    RepeatedText ids_;
    qsizetype serialAt_ = -1;
    RepeatedText serials_;
    int rowCount_ = 0;
    qsizetype mostRows_ = 0;
    Problems rowProblems_;
};

// The stream of an encrypted workbook, named in its compound file's directory in UTF-16LE.
QByteArray EncryptedStreamName()
{
    QByteArray name;
    for (const char ch : QByteArrayView("EncryptedPackage"))
        name += QByteArray(1, ch) + '\0';
    return name;
}

} // namespace

const ColumnChoice &PlanColumns()
{
    static const ColumnChoice columns = [](const QString &header) { return !ColumnOf(header).isEmpty(); };
    return columns;
}

SheetTable ReadRowsTable(const QString &path, QByteArray bytes, const SheetRowSink *sink, const ColumnChoice *choice)
{
    if (bytes.startsWith("\xD0\xCF\x11\xE0") && bytes.contains(EncryptedStreamName())) {
        // An .xlsx saved with a password to open is a compound file holding the encrypted workbook:
        // saving it again keeps the password.
        SheetTable table;
        table.problems.append(
            {0,
             0,
             {QStringLiteral("表格已用密码加密: 请在表格软件中打开它, 删除打开密码 (文件 > 信息 > 保护工作簿 > "
                             "用密码进行加密, 清空密码) 后重新保存"),
              QStringLiteral("the workbook is encrypted with a password; open it in the spreadsheet program, "
                             "remove the password (File > Info > Protect Workbook > Encrypt with Password, "
                             "clear it) and save it again")}});
        return table;
    }
    if (bytes.startsWith("\xD0\xCF\x11\xE0")) {
        SheetTable table;
        table.problems.append({0,
                               0,
                               {QStringLiteral("这是旧的 .xls 格式: 请在表格软件中另存为 .xlsx 或 CSV"),
                                QStringLiteral("an old .xls workbook; save it again as .xlsx or CSV")}});
        return table;
    }
    if (LooksLikeXlsx(bytes) || path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return ReadXlsx(bytes, {}, sink, choice);
    return ParseCsv(std::move(bytes), sink, true, choice);
}

void ReadPlanRows(const QString &path, QIODevice &file, const FleetProfile &parts, FleetPlan &plan,
                  QList<PlanProblem> &problems, QList<PlanProblem> &notes, RowsFileRead &read)
{
    RowReader reader(path, parts, plan);
    // About a row per line end (or per row of a sheet): room made once, not doubled as rows come.
    // A workbook's rows are not counted before it is unpacked: a packed row of a few cells takes
    // some twenty bytes or more.
    // The rows are checked on a thread of their own while the file is read on.
    ThreadedRecordSink checking([&reader](const SheetTable &about, SheetRow &&record) { reader.Take(about, std::move(record)); });
    const SheetRowSink sink = checking.input();
    const QByteArray head = file.peek(8);
    SheetTable table;
    if (LooksLikeXlsx(head) || head.startsWith("\xD0\xCF\x11\xE0") || path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        // Read at its size in one allocation: reading on to the end would double the room.
        QByteArray bytes(std::max<qint64>(file.size() - file.pos(), 0), Qt::Uninitialized);
        bytes.truncate(std::max<qint64>(file.read(bytes.data(), bytes.size()), 0));
        if (!file.atEnd())
            bytes += file.readAll(); // a file that is not what its size says (a pipe, one still growing)
        reader.MostRows(bytes.size() / 20);
        table = ReadRowsTable(path, std::move(bytes), &sink, &PlanColumns());
    } else {
        table = ParseCsvFile(file, &sink, &PlanColumns(), [&reader](qsizetype lineEnds) { reader.MostRows(lineEnds); });
    }
    checking.finish();
    read.sheet = table.sheet;
    read.otherSheets = table.otherSheets;
    if (table.sheet.isEmpty() && table.problems.isEmpty())
        read.separator = table.separator;
    if (!table.problems.isEmpty()) {
        // Cells after a broken quote are not where the dealer thinks they are: only the break is told.
        for (const SheetProblem &p : table.problems)
            problems.append({TablePlace(path, table, p.line, p.column), p.what});
        plan.rows.clear();
        return;
    }
    reader.Merged(table.merged);
    reader.Finish(problems, notes);
}
} // namespace xiema
