#include "records/record_keeper.h"

#include <QSysInfo>
#include <QUuid>

namespace xiema {

QString TroubleText(const RecordTrouble &t)
{
    if (!t.spooled)
        return QStringLiteral("无法保存操作记录 (the record of this operation could not be kept): %1: %2")
            .arg(t.where, t.error);
    return QStringLiteral("操作记录暂时无法写入 %1 (records cannot be written there: %2)。记录暂存在 %3, "
                          "恢复后自动补入 (they wait there and are added once it works again)。")
        .arg(t.where, t.error, t.spool);
}

RecordKeeper::RecordKeeper(std::unique_ptr<RecordStore> store, QString spoolPath, Identity identity)
    : store_(std::move(store)), spool_(std::move(spoolPath)), identity_(std::move(identity))
{
}

RecordKeeper::~RecordKeeper()
{
    if (opening_.joinable())
        opening_.join();
}

void RecordKeeper::openStoreAhead()
{
    if (opening_.joinable())
        return;
    // The store runs its work one piece at a time: a record kept meanwhile waits for the open in
    // progress.
    opening_ = std::thread([store = store_.get()] { store->prepareToAdd(); });
}

void RecordKeeper::setSource(const QString &source)
{
    QMutexLocker lock(&mutex_);
    identity_.source = source;
}

bool RecordKeeper::record(RadioRecord r, RadioRecord *kept)
{
    bool tell = false;
    RecordTrouble problem;
    bool spooled = false;
    {
        QMutexLocker lock(&mutex_);
        r.id = 0;
        if (r.uid.isEmpty())
            r.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!r.time.isValid())
            r.time = QDateTime::currentDateTimeUtc();
        if (r.bench.isEmpty())
            r.bench = identity_.bench;
        if (r.operatorName.isEmpty())
            r.operatorName = identity_.operatorName;
        if (r.source.isEmpty())
            r.source = identity_.source;
        if (kept)
            *kept = r;
        // Older records first, so the store's numbers follow the order they were made in.
        Result<void, QString> stored = spool_.mergeInto(*store_);
        if (stored)
            stored = store_->add(r);
        if (stored) {
            told_ = false;
            if (kept)
                kept->id = r.id;
            return true;
        }
        const auto inSpool = spool_.append(r);
        spooled = inSpool.ok();
        problem = {store_->where(), stored.why(), spool_.path(), spooled};
        if (!spooled)
            problem.error += QStringLiteral("; ") + spool_.path() + QStringLiteral(": ") + inSpool.why();
        // A record lost is told every time; one that waits, once until the store works again.
        tell = !spooled || !told_;
        told_ = told_ || spooled;
    }
    // Told without the lock: a window's box must not hold up the lanes that record meanwhile.
    if (tell)
        emit trouble(problem);
    return spooled;
}

Result<void, QString> RecordKeeper::mergeSpool()
{
    QMutexLocker lock(&mutex_);
    auto merged = spool_.mergeInto(*store_);
    if (merged)
        told_ = false;
    return merged;
}

QString BenchName(const SettingsValues &settings)
{
    const QString named = settings.value(QStringLiteral("records/bench")).trimmed();
    return named.isEmpty() ? QSysInfo::machineHostName() : named;
}

std::unique_ptr<RecordKeeper> MakeRecordKeeper(const RecordsPlace &place, const ServerSettings &server,
                                               const QString &bench)
{
    return std::make_unique<RecordKeeper>(UserRecordStore(place, server), place.spool,
                                          RecordKeeper::Identity{bench, OperatorName(), {}});
}

} // namespace xiema
