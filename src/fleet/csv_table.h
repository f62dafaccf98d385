#pragma once
// CSV files as dealers save them from a spreadsheet or an editor: read with every cell's place in
// the file kept, so a message can send the dealer to the very cell to fix; and one line written.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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
    QString message;
};

struct CsvTable {
    CsvRecord header; // line 0 when the file holds no record at all
    QList<CsvRecord> rows;
    QList<CsvProblem> problems;
};

// UTF-8 with or without a BOM, CRLF or LF line ends. Lines with nothing but blanks and commas
// carry no radio and are left out; a text that is not UTF-8 is a problem, not a guess.
CsvTable ParseCsv(const QByteArray &bytes);

// One line of cells without its line end; a cell is quoted when it would otherwise be misread.
QString CsvLine(const QStringList &cells);

} // namespace xiema
