#pragma once
// A sheet's table of rows and cells, from a CSV file as dealers save it from a spreadsheet or an
// editor, or from a workbook's sheet (xlsx_reader.h): read with every cell's place kept, so a
// message can send the dealer to the very cell to fix; and the one CSV writer.
#include "message/message.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace xiema {

// Why a cell's text may not be what the dealer sees in it, so that it must not reach a radio.
enum class CellDoubt : quint8 {
    None,
    Error,     // an error value (#N/A, #REF!...): `text` is the error
    NoResult,  // a formula whose result was never saved
    Formatted, // a number in a format whose shown text is not certain: `text` is the number held,
               // `shown` what the sheet shows as far as it is known, `format` the format's code
    Boolean,   // a logical value: `text` is TRUE or FALSE, as the sheet shows it, but no text typed
};

struct SheetCell {
    SheetCell() = default;
    SheetCell(const QString &cellText, int cellLine, int cellColumn) : text(cellText), line(cellLine), column(cellColumn) {}

    QString text;    // unquoted, blanks kept; in a workbook the text the sheet shows
    int line = 0;    // 1-based line of the file where the cell starts
    int column = 0;  // 1-based character on that line where the cell starts
    CellDoubt doubt = CellDoubt::None;
    int index = 0;   // the cell's column in the table, 0-based (A, or a CSV's first cell, is 0)
    QString shown;
    QString format;
};

struct SheetRow {
    int line = 0; // where the record starts; a quoted cell may carry it over more lines
    QList<SheetCell> cells;
    bool hidden = false; // a row the sheet hides, by hand or by a filter
    int row = 0;         // a CSV's row as a spreadsheet opening it numbers it: blank lines count,
                         // a quoted line break does not
    // A row after the header of a table read with a column choice (see CellKeeper): `cells` holds
    // the cells of the chosen columns and the first cell holding anything in a column without a
    // header (`stray`, its index; -1 for none); `filled` counts the row's cells up to the last
    // holding anything. Without a choice every cell is there, in order.
    bool chosen = false;
    int filled = 0;
    int stray = -1;
};

// A rectangle of a sheet's cells, 1-based and inclusive.
struct CellRange {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;

    bool contains(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
};

// A problem of a table: where it is and what it is.
struct SheetProblem {
    int line = 0;
    int column = 0; // 0 when the whole line is meant
    Message what;
};

// A table of cells, from a CSV file or from a spreadsheet's sheet.
struct SheetTable {
    SheetRow header; // line 0 when the file holds no record at all
    QList<SheetRow> rows;
    QList<SheetProblem> problems;
    // The sheet's name when the cells come from a workbook: lines are then its row numbers and
    // columns its column numbers (A = 1), and a place reads as Excel shows it, "Sheet1!C5".
    QString sheet;
    // What a CSV's cells are separated by: a comma, or a semicolon or tab when the header is.
    QChar separator = u',';
    // The workbook's visible sheets that were not read, in their order.
    QStringList otherSheets;
    // The sheet's hidden columns (A = 1), known before its first row.
    QList<int> hiddenColumns;
    // The last row the sheet's own dimension states, before its first row (0 when it states none):
    // room for the rows is made once. Only a hint: the rows read are what counts.
    int statedRows = 0;
    // The sheet's merged cells: known only once the whole sheet is read.
    QList<CellRange> merged;
};

// Whether the cells under a header cell of this text are kept: a sheet's rows are read keeping only
// the columns that are used, so neither a wide row nor a column far to the right costs its width.
using ColumnChoice = std::function<bool(const QString &headerText)>;

// Keeps the cells of a table's rows as a column choice says: the header whole, and of each row
// after it the cells of the chosen columns and the first other cell holding anything in a column
// without a header (a blank header cell, or beyond the header's last).
class CellKeeper {
public:
    explicit CellKeeper(const ColumnChoice *choice) : choice_(choice) {}

    // The first record read: with a choice, the rows after it are kept by its columns.
    void Header(const SheetRow &header);
    bool choosing() const { return choosing_; }
    // The most cells a row after the header keeps: room for them is made once.
    qsizetype rowCells() const { return kept_ + 1; }
    // A cell of a row after the header, offered in order; `blank`: it holds nothing but blanks.
    void Offer(SheetRow &record, SheetCell &&cell, bool blank) const
    {
        if (!blank)
            record.filled = cell.index + 1;
        const Kind kind = cell.index < qsizetype(kinds_.size()) ? kinds_[size_t(cell.index)] : Kind::Stray;
        if (kind == Kind::Keep) {
            record.cells.append(std::move(cell));
        } else if (kind == Kind::Stray && !blank && record.stray < 0) {
            record.stray = cell.index;
            record.cells.append(std::move(cell));
        }
    }

private:
    enum class Kind : quint8 { Keep, Drop, Stray };
    const ColumnChoice *choice_;
    bool choosing_ = false;
    qsizetype kept_ = 0;
    std::vector<Kind> kinds_;
};

// The cell of column k (0-based) of a record, however it was read; null where it holds none.
const SheetCell *RecordCell(const SheetRow &record, qsizetype k);

// A sheet's bounds, far above any order a dealer fills: rows kept, and one cell's characters (a
// spreadsheet's own limit); a CSV's line holds no more cells than a sheet has columns.
inline constexpr int MaxSheetRows = 1'000'000;
inline constexpr qsizetype MaxCellText = 32767;
inline constexpr int MaxSheetColumns = 16384;

// UTF-8 with or without a BOM, or GBK/GB18030 as a spreadsheet saves it (see text_decoding.h);
// CRLF or LF line ends; cells separated by the one of comma, semicolon and tab that the first line
// holds most of (a comma when it holds none). Lines with nothing but blanks and separators carry
// no radio and are left out.
// With `sink`, each record goes to it as soon as it is read (the header first), with what is known
// of the table so far (its sheet's name, empty for a CSV; its separator; its hidden columns), so that
// a large file is never held whole as cells; the table returned then holds the problems and what
// only the end of a sheet tells (its merged cells).
// `asShown`: a cell is read as a spreadsheet opening the file shows it, ="007" (the habit for keeping
// a value's leading zeros) as 007; else as the file holds it, for files this system wrote.
using SheetRowSink = std::function<void(const SheetTable &about, SheetRow &&record)>;
// With `choice` (a rows file), the rows are kept as CellKeeper keeps them, and the sheet's bounds
// hold: a file beyond them is one problem.
SheetTable ParseCsv(QByteArray bytes, const SheetRowSink *sink = nullptr, bool asShown = false,
                  const ColumnChoice *choice = nullptr);

// The same for a rows file read from `file` as a spreadsheet shows it, a piece at a time: the file
// is read twice (its text checked first, then parsed), never held whole. `lineEnds` is told the
// file's line ends before the first record is.
SheetTable ParseCsvFile(QIODevice &file, const SheetRowSink *sink, const ColumnChoice *choice,
                      const std::function<void(qsizetype lineEnds)> &lineEnds);

// Where a cell (or a whole line, column 0) of the table is: "rows.csv:5:3", "rows.csv:5",
// "rows.xlsx:Sheet1!C5" or "rows.xlsx:Sheet1!5:5".
QString TablePlace(const QString &file, const SheetTable &table, int line, int column);
// Where a row of a CSV is, as the dealer finds it in a spreadsheet: "rows.csv: 第 7 行" ("rows.csv:
// row 7"), and a cell of it by its column's header, "rows.csv: 第 7 行, 终端ID".
Message CsvRowPlace(const QString &file, int row, const QString &header = QString());

// "C" for column 3, "AA" for 27.
QString SheetColumnName(int column);

// One line of cells without its line end; a cell is quoted when it would otherwise be misread.
// The one CSV writer: the fleet's reports, the records' exports.
QString CsvLine(const QStringList &cells);

// A cell a spreadsheet would run as a formula (=, +, -, @ first), kept as text by a leading ':
// a radio's account is whatever was typed into it, and an export must not turn into a command when
// a dealer opens it.
QString SpreadsheetText(const QString &text);

} // namespace xiema
