#pragma once
// What a spreadsheet shows for a number in a cell's number format, where that leaves no doubt: the
// text a radio is given must be the text the dealer sees.
#include <QString>

namespace xiema {

struct ShownNumber {
    bool certain = false; // the sheet shows exactly `text`
    QString text;         // what it shows, or as near as can be told; empty when nothing can be
};

// The format code of one of the spreadsheet's built-in formats (ids below 164); empty for an id
// that is none.
QString BuiltinNumberFormat(int id);

// Formats that show an integer as its digits: General, "0" and "@" (and none at all).
bool ShowsIntegersAsDigits(const QString &code);
// The digits of an integer a spreadsheet holds exactly (15 at most), as it writes them: without a
// sign or a leading zero. Such a value in such a format shows as itself.
bool IsPlainInteger(QStringView value);

// `value` as a cell holds it ("7", "45296", "1.5E-3") in the format `code`. Only General, "0", "@"
// and integer formats padded with zeros ("000") are certain, for integers; dates, times,
// percentages and decimals are told as shown but not certain; other formats are not told.
// `date1904`: the workbook counts its dates from 1904.
ShownNumber ShowNumber(const QString &value, const QString &code, bool date1904 = false);

} // namespace xiema
