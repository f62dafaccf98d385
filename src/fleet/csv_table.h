#pragma once
// CSV files as dealers save them from a spreadsheet or an editor: read with every cell's place in
// the file kept, so a message can send the dealer to the very cell to fix; and one line written.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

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

struct CsvCell {
    CsvCell() = default;
    CsvCell(const QString &cellText, int cellLine, int cellColumn) : text(cellText), line(cellLine), column(cellColumn) {}

    QString text;    // unquoted, blanks kept; in a workbook the text the sheet shows
    int line = 0;    // 1-based line of the file where the cell starts
    int column = 0;  // 1-based character on that line where the cell starts
    CellDoubt doubt = CellDoubt::None;
    QString shown;
    QString format;
};

struct CsvRecord {
    int line = 0; // where the record starts; a quoted cell may carry it over more lines
    QList<CsvCell> cells;
    bool hidden = false; // a row the sheet hides, by hand or by a filter
    int row = 0;         // a CSV's row as a spreadsheet opening it numbers it: blank lines count,
                         // a quoted line break does not
};

// A rectangle of a sheet's cells, 1-based and inclusive.
struct CellRange {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;

    bool contains(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
};

struct CsvProblem {
    int line = 0;
    int column = 0; // 0 when the whole line is meant
    QString zh;
    QString en;
};

// A table of cells, from a CSV file or from a spreadsheet's sheet.
struct CsvTable {
    CsvRecord header; // line 0 when the file holds no record at all
    QList<CsvRecord> rows;
    QList<CsvProblem> problems;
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
using CsvRecordSink = std::function<void(const CsvTable &about, CsvRecord &&record)>;
CsvTable ParseCsv(QByteArray bytes, const CsvRecordSink *sink = nullptr, bool asShown = false);

// Where a cell (or a whole line, column 0) of the table is: "rows.csv:5:3", "rows.csv:5",
// "rows.xlsx:Sheet1!C5" or "rows.xlsx:Sheet1!5:5".
QString TablePlace(const QString &file, const CsvTable &table, int line, int column);
// Where a row of a CSV is, as the dealer finds it in a spreadsheet: "rows.csv: row 7", and a cell
// of it by its column's header, "rows.csv: row 7, 终端ID".
QString CsvRowPlace(const QString &file, int row, const QString &header = QString());
// A place CsvRowPlace made, as the window says it: "rows.csv: 第 7 行, 终端ID"; any other is as it is.
QString CsvRowPlaceZh(const QString &file, const QString &place);

// "C" for column 3, "AA" for 27.
QString SheetColumnName(int column);

// One line of cells without its line end; a cell is quoted when it would otherwise be misread.
QString CsvLine(const QStringList &cells);

} // namespace xiema
