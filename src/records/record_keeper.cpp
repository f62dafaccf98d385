#include "records/record_keeper.h"

#include "radio/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>
#include <mutex>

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
        QString error;
        if (spool_.mergeInto(*store_, &error) && store_->add(r, &error)) {
            told_ = false;
            if (kept)
                kept->id = r.id;
            return true;
        }
        QString spoolError;
        spooled = spool_.append(r, &spoolError);
        problem = {store_->where(), error, spool_.path(), spooled};
        if (!spooled)
            problem.error += QStringLiteral("; ") + spool_.path() + QStringLiteral(": ") + spoolError;
        // A record lost is told every time; one that waits, once until the store works again.
        tell = !spooled || !told_;
        told_ = told_ || spooled;
    }
    // Told without the lock: a window's box must not hold up the lanes that record meanwhile.
    if (tell)
        emit trouble(problem);
    return spooled;
}

bool RecordKeeper::mergeSpool(QString *error)
{
    QMutexLocker lock(&mutex_);
    QString why;
    const bool merged = spool_.mergeInto(*store_, &why);
    if (merged)
        told_ = false;
    else if (error)
        *error = why;
    return merged;
}

QString BenchName()
{
    const QString named = SettingValue(QStringLiteral("records/bench")).trimmed();
    return named.isEmpty() ? QSysInfo::machineHostName() : named;
}

QString DefaultRecordsFile()
{
    const QString overridden = qEnvironmentVariable("XIEMA_RECORDS_FILE");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/records.sqlite");
}

QString DefaultSpoolFile()
{
    const QString overridden = qEnvironmentVariable("XIEMA_RECORDS_SPOOL");
    if (!overridden.isEmpty())
        return overridden;
    return QFileInfo(DefaultRecordsFile()).absolutePath() + QStringLiteral("/records-spool.jsonl");
}

namespace {

std::mutex programMutex;
std::unique_ptr<RecordKeeper> programRecordKeeper;

void EndProgramRecordKeeper()
{
    const std::lock_guard lock(programMutex);
    programRecordKeeper.reset();
}

} // namespace

RecordKeeper &ProgramRecordKeeper()
{
    const std::lock_guard lock(programMutex);
    if (!programRecordKeeper) {
        programRecordKeeper = std::make_unique<RecordKeeper>(DefaultRecordStore(), DefaultSpoolFile(),
                                                     RecordKeeper::Identity{BenchName(), OperatorName(), {}});
        // The store's thread ends with the application, not after it.
        if (QCoreApplication::instance())
            qAddPostRoutine(EndProgramRecordKeeper);
    }
    return *programRecordKeeper;
}

void SetProgramRecordKeeper(std::unique_ptr<RecordKeeper> keeper)
{
    const std::lock_guard lock(programMutex);
    programRecordKeeper = std::move(keeper);
}

} // namespace xiema
