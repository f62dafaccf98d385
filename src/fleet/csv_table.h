#pragma once
// CSV files as dealers save them from a spreadsheet or an editor: read with every cell's place in
// the file kept, so a message can send the dealer to the very cell to fix; and one line written.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace xiema {

struct CsvCell {
    QString text;    // unquoted; blanks around an unquoted cell are dropped
    int line = 0;    // 1-based line of the file where the cell starts
    int column = 0;  // 1-based character on that line where the cell starts
};

struct CsvRecord {
    int line = 0; // where the record starts; a quoted cell may carry it over more lines
    QList<CsvCell> cells;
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
};

// UTF-8 with or without a BOM, or GBK/GB18030 as a spreadsheet saves it (see text_decoding.h);
// CRLF or LF line ends. Lines with nothing but blanks and commas carry no radio and are left out.
// With `sink`, each record goes to it as soon as it is read (the header first, with the sheet's
// name, empty for a CSV), so that a large file is never held whole as cells; the table returned
// then holds only the problems.
using CsvRecordSink = std::function<void(const QString &sheet, CsvRecord &&record)>;
CsvTable ParseCsv(QByteArray bytes, const CsvRecordSink *sink = nullptr);

// Where a cell (or a whole line, column 0) of the table is: "rows.csv:5:3", "rows.csv:5",
// "rows.xlsx:Sheet1!C5" or "rows.xlsx:Sheet1!5:5".
QString TablePlace(const QString &file, const CsvTable &table, int line, int column);
// "C" for column 3, "AA" for 27.
QString SheetColumnName(int column);

// One line of cells without its line end; a cell is quoted when it would otherwise be misread.
QString CsvLine(const QStringList &cells);

} // namespace xiema
