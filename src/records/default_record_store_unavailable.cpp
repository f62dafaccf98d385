// A build whose Qt has no SQL module (the Windows build until its Qt is built with SQLite): no
// store takes records, so they wait in the spool, and the operator is told so once.
#include "record_keeper.h"

namespace xiema {

namespace {

class UnavailableRecordStore : public RecordStore {
public:
    QString where() const override { return DefaultRecordsFile(); }
    bool add(RadioRecord &, QString *error) override { return refuse(error); }
    std::optional<qint64> count(const RecordQuery &, QString *error) override
    {
        refuse(error);
        return std::nullopt;
    }
    std::optional<QList<RadioRecord>> find(const RecordQuery &, qint64, int, QString *error) override
    {
        refuse(error);
        return std::nullopt;
    }

private:
    static bool refuse(QString *error)
    {
        if (error)
            *error = QStringLiteral("this build of xiema has no SQLite driver");
        return false;
    }
};

} // namespace

std::unique_ptr<RecordStore> DefaultRecordStore()
{
    return std::make_unique<UnavailableRecordStore>();
}

} // namespace xiema
