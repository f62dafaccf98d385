// Workbooks from spreadsheet programs read on Windows, run under wine by the Windows smoke suite:
// the same cases and fixtures as the Linux test. Prints each failing case; exit 1 when any fails.
//
//   sheet_cases_check DATA   (the folder of the fixtures, tests/data)
#include "fleet/fleet_plan.h"
#include "sheet_cases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace xiema;

namespace {

// The plan of a fixture copied beside a profile in a folder of its own, and its problems' English
// with that folder left out.
FleetPlanResult Read(const QString &data, const QString &file, const QTemporaryDir &dir, QStringList *problems)
{
    const QString rows = dir.filePath(file);
    QFile::remove(rows);
    QFile::copy(QDir(data).filePath(file), rows);
    QFile profile(dir.filePath("profile.ini"));
    if (profile.open(QIODevice::WriteOnly))
        profile.write(sheet_cases::Profile());
    profile.close();
    const FleetPlanResult result = ReadFleetPlan(profile.fileName(), rows, dir.filePath("report.csv"));
    for (QString p : result.english())
        *problems << p.replace(QDir::toNativeSeparators(dir.path() + u'/'), QString());
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QTextStream out(stdout);
    if (argc != 2) {
        out << "usage: sheet_cases_check DATA\n";
        return 2;
    }
    const QString data = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    int failures = 0;
    int cases = 0;
    for (const sheet_cases::Sound &c : sheet_cases::SoundCases()) {
        ++cases;
        QStringList problems;
        const FleetPlanResult result = Read(data, c.file, dir, &problems);
        QList<QStringList> rows;
        if (result.plan) {
            for (const FleetRow &row : result.plan->rows)
                rows << QStringList{row.account, row.password, row.phone, row.id};
        }
        if (!result.plan || result.sheet != c.sheet || result.otherSheets != c.otherSheets || rows != c.rows) {
            ++failures;
            out << "FAIL " << c.name << ": sheet " << result.sheet << ", " << problems.join(" / ").left(300) << '\n';
        }
    }
    for (const sheet_cases::Refused &c : sheet_cases::RefusedCases()) {
        ++cases;
        QStringList problems;
        const FleetPlanResult result = Read(data, c.file, dir, &problems);
        bool found = false;
        for (const QString &p : problems)
            found = found || (p.startsWith(c.where + QStringLiteral(": ")) && p.contains(c.what));
        if (result.plan || !found) {
            ++failures;
            out << "FAIL " << c.name << ": want " << c.where << ": ..." << c.what << "...; got " << problems.join(" / ").left(600)
                << '\n';
        }
    }
    out << cases - failures << " of " << cases << " workbook cases pass\n";
    return failures == 0 ? 0 : 1;
}
