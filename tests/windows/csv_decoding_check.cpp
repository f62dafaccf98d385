// The rows files' bytes read on Windows (the code page, as Qt there has no ICU), run under wine by
// the Windows smoke suite: the same cases and the same GBK fixture as the Linux test. Prints each
// failing case; exit 1 when any fails.
//
//   csv_decoding_check FIXTURE   (the path of rows-gbk.csv)
#include "csv_decoding_cases.h"
#include "sheets/csv_table.h"
#include "sheets/text_decoding.h"

#include <QFile>
#include <QTextStream>
#include <windows.h>

using namespace xiema;

namespace {

QString Show(const QList<QStringList> &records)
{
    QStringList lines;
    for (const QStringList &record : records)
        lines << record.join(u'|');
    return lines.join(u" / ");
}

} // namespace

int main(int argc, char *argv[])
{
    QTextStream out(stdout);
    if (argc != 2) {
        out << "usage: csv_decoding_check FIXTURE\n";
        return 2;
    }
    QFile fixture(QString::fromLocal8Bit(argv[1]));
    if (!fixture.open(QIODevice::ReadOnly)) {
        out << "FAIL cannot read " << fixture.fileName() << '\n';
        return 1;
    }
    // Wine has no code page 54936: GBK's code page reads the sheets there, and a four-byte
    // character is refused on its first line instead.
    const bool gb18030 = ::IsValidCodePage(54936) != 0;
    auto cases = csv_decoding_cases::Cases();
    cases.insert(cases.begin(), {"fixture rows-gbk.csv", fixture.readAll(), csv_decoding_cases::FixtureRecords()});
    int failures = 0;
    for (auto &c : cases) {
        if (c.beyondGbk && !gb18030) {
            c.records.clear();
            c.badLine = 2;
        }
        const SheetTable table = ParseCsv(c.bytes);
        const int badLine = table.problems.isEmpty() ? 0 : table.problems[0].line;
        const bool ok = badLine == c.badLine && DecodeText(c.bytes).badLine == c.badLine
                        && (c.badLine != 0 || csv_decoding_cases::Records(table) == c.records);
        if (!ok) {
            ++failures;
            out << "FAIL " << c.name << ": line " << badLine << " refused, "
                << Show(csv_decoding_cases::Records(table)).left(200) << "; want line " << c.badLine << ", "
                << Show(c.records).left(200) << '\n';
        }
    }
    out << cases.size() - failures << " of " << cases.size() << " rows-file cases pass (code page "
        << (gb18030 ? "54936" : "936") << ")\n";
    return failures == 0 ? 0 : 1;
}
