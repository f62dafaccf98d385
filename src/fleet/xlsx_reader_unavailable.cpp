// Windows: Debian has no QuaZip for Windows, so this build recognises a workbook but asks for the
// sheet saved as CSV instead of reading it.
#include "xlsx_reader.h"

namespace xiema {

CsvTable ReadXlsx(const QByteArray &, const XlsxLimits &, const CsvRecordSink *)
{
    CsvTable table;
    table.problems.append({0, 0, QStringLiteral("这个版本不能直接读取 .xlsx 表格: 请在表格软件中另存为 CSV"),
                           QStringLiteral("this build cannot read .xlsx workbooks; save the sheet as CSV from the "
                                          "spreadsheet")});
    return table;
}

} // namespace xiema
