#pragma once
// How a rows file's bytes read on every platform alike (ICU on Linux, the code page on Windows):
// the records of a spreadsheet's GBK "CSV", and the line pointed at when bytes are no text.
#include "sheets/csv_table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace xiema::csv_decoding_cases {

struct Case {
    const char *name;
    QByteArray bytes;
    QList<QStringList> records; // the header first; empty when the file is refused
    int badLine = 0;            // the line a refusal names
    bool beyondGbk = false;     // a four-byte GB18030 character, which GBK's code page lacks
};

inline QStringList Texts(const SheetRow &record)
{
    QStringList cells;
    for (const SheetCell &cell : record.cells)
        cells << cell.text;
    return cells;
}

// A table's records as their cells' texts, the header first.
inline QList<QStringList> Records(const SheetTable &table)
{
    QList<QStringList> records{Texts(table.header)};
    for (const SheetRow &row : table.rows)
        records << Texts(row);
    return records;
}

// The records of the fixture rows-gbk.csv, as the plain "CSV" of a Chinese spreadsheet saves it.
inline QList<QStringList> FixtureRecords()
{
    return {
        {QStringLiteral("账号"), QStringLiteral("密码"), QStringLiteral("终端手机号"), QStringLiteral("终端ID"),
         QStringLiteral("客户")},
        {QStringLiteral("张三01"), QStringLiteral("密码1"), QStringLiteral("13800000001"), QStringLiteral("501"),
         QStringLiteral("北京")},
        {QStringLiteral("李四"), QStringLiteral("pw2"), QStringLiteral("13800000002"), QStringLiteral("502"),
         QStringLiteral("上海,浦东")},
        {QStringLiteral("王五"), QStringLiteral("口令"), QStringLiteral("13800000003"), QStringLiteral("503"), QString()},
    };
}

// A line of GBK text longer than the pieces a file is read in, so a character is cut somewhere.
inline QByteArray LongGbkCell()
{
    QByteArray cell;
    for (int n = 0; n < 40000; ++n)
        cell += "\xD5\xC5"; // 张
    return cell;
}

inline std::vector<Case> Cases()
{
    using B = QByteArray;
    const B header("a,b\n");
    const QStringList head{QStringLiteral("a"), QStringLiteral("b")};
    return {
        {"GBK without a line end at the end", header + B("\xB1\xB1\xBE\xA9,1"), {head, {QStringLiteral("北京"), "1"}}},
        {"GBK with a cell longer than a piece", header + LongGbkCell() + ",x\n",
         {head, {QString(40000, QChar(0x5F20)), "x"}}},
        {"four-byte GB18030 character", header + B("\x95\x32\x82\x36,1\n"), {head, {QStringLiteral("\U00020000"), "1"}},
         0, true},
        {"byte FFh", header + B("x,1\n\xD5\xC5\xFF,2\n"), {}, 3},
        {"80h, the euro sign of code page 936", header + B("\x80,1\n"), {}, 2},
        {"a lead byte before a line end", header + B("\xD5\n\xC5,1\n"), {}, 2},
        {"half a character at the end", header + B("x,1\n\xB1\xB1\xBE"), {}, 3},
        {"GBK after a UTF-8 byte order mark", B("\xEF\xBB\xBF") + header + B("\xB1\xB1,1\n"), {}, 2},
    };
}

} // namespace xiema::csv_decoding_cases
