/*
 * Gives tables of expectations for reading workbooks into a plan. The sound cases name the sheet
 * to read, the other sheets to mention and the rows as texts; the refused cases name the place of
 * one problem and a piece of its message. Both are meant to be read with the same profile, which
 * asks for a value from each column. The workbooks lie outside the code, so a cell moved in one of
 * them needs its case changed here too.
 */
#pragma once
// Workbooks as spreadsheet programs save them (tests/data: LibreOffice from the .fods beside each,
// openpyxl from openpyxl_fixtures.py) and what a plan makes of each, on every platform alike: the
// rows the sheet shows, or the problem at the cell that shows other than it holds.
#include <QList>
#include <QString>
#include <QStringList>

namespace xiema::sheet_cases {

// Every part of a plan, so that each of the four value columns is read.
inline QByteArray Profile()
{
    return "[main]\nip = 10.1.2.3\nphone = on\n[gps]\naddress = gps.example.com\nport = 7018\n";
}

// In the cases with a hidden sheet, otherSheets names the second visible one alone: a hidden sheet
// is not offered as a choice.
struct Sound {
    const char *name;
    QString file;
    QString sheet;
    QStringList otherSheets;
    QList<QStringList> rows; // account, password, phone, id
};

// The third case guards against decoding twice: _x005F_ stands for an underscore, so _x005F_x0031_
// becomes _x0031_ and must stay so, not turn into 1.
inline QList<Sound> SoundCases()
{
    // Values are compared as shown, so leading zeros count: under the format 000 the number 7
    // reads 007, and under 0000 the number 502 reads 0502. Both programs' workbooks must give
    // these same rows.
    const QList<QStringList> padded{{"007", "pw1", "13800000001", "0502"}, {"acc002", "2002", "13800000002", "503"}};
    return {
        {"LibreOffice: a hidden sheet, formats 000 and 0000, a second visible sheet", "sheets.xlsx",
         QStringLiteral("数据"), {QStringLiteral("说明")}, padded},
        {"openpyxl: the hidden sheet first, formats 000 and 0000, a second visible sheet", "openpyxl-sheets.xlsx",
         QStringLiteral("数据"), {QStringLiteral("说明")}, padded},
        {"openpyxl: _xHHHH_ decoded, _x005F_ an underscore; a whole number written with a point", "openpyxl-values.xlsx",
         QStringLiteral("Sheet1"), {}, {{"acc002", "pw_x0031_", "13800000002", "502"}, {"acc003", "pw3", "13800000003", "503"}}},
    };
}

// The place is file:sheet!cell, with 8:8 for a whole row. Hidden rows reported together stand at
// the first of them, as rows 8 and 10 do at 8:8.
struct Refused {
    const char *name;
    QString file;
    QString where; // the problem's place, the file's folder left out
    QString what;  // a part of its English text
};

// Most numeric cases turn on a cell that shows other than it holds. A date is a count of days, so
// 2024-01-05 is held as 45296; 13800001111.5 in General shows rounded as 13800001112. For a
// password the expected text gives the cell's format and not its value, so that no password gets
// into a message.
inline QList<Refused> RefusedCases()
{
    // Many cases share one workbook, so a case's problem has to be looked up by its place among
    // those reported, not expected to be the only one.
    const QString lo = QStringLiteral("refused.xlsx");
    const QString op = QStringLiteral("openpyxl-refused.xlsx");
    const QString ov = QStringLiteral("openpyxl-values-refused.xlsx");
    return {
        {"LibreOffice: a date", lo, "refused.xlsx:Sheet1!C2",
         "phone (终端手机号) cell shows 2024-01-05, holds 45296: set the column to Text and type the value again"},
        {"LibreOffice: a date as a password, its value untold", lo, "refused.xlsx:Sheet1!B3",
         "password (密码) cell holds a number in the format \"yyyy\\-mm\\-dd\""},
        {"LibreOffice: an error cell", lo, "refused.xlsx:Sheet1!D3", "id (终端ID) cell shows the error #N/A"},
        {"LibreOffice: an account with blanks", lo, "refused.xlsx:Sheet1!A4", "blanks at its start or end"},
        {"LibreOffice: a password with a blank", lo, "refused.xlsx:Sheet1!B5", "password (密码) has blanks"},
        {"LibreOffice: a merged cell", lo, "refused.xlsx:Sheet1!A7", "part of the merged cell A6:A7, whose value is in A6 alone"},
        {"LibreOffice: rows hidden by hand and by a filter", lo, "refused.xlsx:Sheet1!8:8",
         "rows 8, 10 are hidden in the sheet (by hand or by a filter) but hold values; unhide and check them, or delete them"},
        {"LibreOffice: a decimal format", lo, "refused.xlsx:Sheet1!D9", "shows 12.5, holds 12.5"},
        {"LibreOffice: a hidden ID column", "hidden-column.xlsx", "hidden-column.xlsx:Sheet1!D1",
         "id (终端ID) column is hidden in the sheet"},
        {"openpyxl: a date", op, "openpyxl-refused.xlsx:Sheet1!C2", "shows 2024-01-05, holds 45296"},
        {"openpyxl: an error cell", op, "openpyxl-refused.xlsx:Sheet1!D3", "shows the error #N/A"},
        {"openpyxl: a formula without its result", op, "openpyxl-refused.xlsx:Sheet1!C4",
         "open and save the file in the spreadsheet program first"},
        {"openpyxl: a password with a blank", op, "openpyxl-refused.xlsx:Sheet1!B5", "has blanks"},
        {"openpyxl: a merged cell", op, "openpyxl-refused.xlsx:Sheet1!A7", "merged cell A6:A7"},
        {"openpyxl: a hidden row", op, "openpyxl-refused.xlsx:Sheet1!8:8", "row 8 is hidden in the sheet"},
        {"openpyxl: an ideographic space", op, "openpyxl-refused.xlsx:Sheet1!A9", "blanks at its start"},
        {"openpyxl: a boolean", ov, "openpyxl-values-refused.xlsx:Sheet1!A2", "holds the logical value TRUE, not a text"},
        {"openpyxl: a General number of 12 digits", ov, "openpyxl-values-refused.xlsx:Sheet1!C3",
         "shows 1.38E+11, holds 138000000003: set the column to Text"},
        {"openpyxl: a format with text of its own", ov, "openpyxl-values-refused.xlsx:Sheet1!D4", "shows ID5004, holds 5004"},
        {"openpyxl: a repeated terminal phone", ov, "openpyxl-values-refused.xlsx:Sheet1!C5", "13800000002 is on row 2 too"},
        {"openpyxl: a control character written as _x0007_", ov, "openpyxl-values-refused.xlsx:Sheet1!A6",
         "the control character U+0007"},
        {"openpyxl: a value under an empty header", ov, "openpyxl-values-refused.xlsx:Sheet1!E7",
         "holds \"x7\" in a column without a header"},
        {"openpyxl: a General number with a fraction", ov, "openpyxl-values-refused.xlsx:Sheet1!C8",
         "shows 13800001112, holds 13800001111.5"},
    };
}

} // namespace xiema::sheet_cases
