#pragma once
// A configuration of a test's own, as a program's main() would read it with only the shipped
// settings file.
#include "configuration/configuration.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace xiema::test {

// The settings as shipped; the records, their spool, the windows' state and the shared ends in
// `folder`; the ports where this process looks for them.
inline Configuration TestConfiguration(const QString &folder)
{
    const QDir dir(folder);
    Configuration c;
    // The dealer password the shipped settings start the windows and the command line with.
    c.settings.set(QStringLiteral("dealer/DefaultDealerPassword"), QStringLiteral("580937"));
    c.remembered = RememberedState(dir.filePath(QStringLiteral("state.ini")));
    c.records = {dir.filePath(QStringLiteral("records.sqlite")), dir.filePath(QStringLiteral("records-spool.jsonl"))};
    c.sharedEndsFile = dir.filePath(QStringLiteral("shared-ends.jsonl"));
    c.ports = CurrentPortListing();
    c.bench = BenchName(c.settings);
    return c;
}

// What a program makes at its start: its configuration (`adjust` changes it first) and the record
// keeper made from it, the files in a folder of their own.
struct ProgramSetup {
    explicit ProgramSetup(const std::function<void(Configuration &)> &adjust = {})
    {
        if (adjust)
            adjust(configuration);
        keeper = MakeRecordKeeper(configuration.records, configuration.server, configuration.bench);
    }
    QTemporaryDir folder;
    Configuration configuration = TestConfiguration(folder.path());
    std::unique_ptr<RecordKeeper> keeper;
};

} // namespace xiema::test
