#pragma once
// Keeps the record of every operation that talked to a radio: fills in when, where and who, and
// puts it on the disk before the caller tells the operator the outcome. When the store cannot be
// written (read-only, full, locked) the radio work goes on: the operator is told once, and the
// records wait in a spool that is merged into the store as soon as it takes records again.
#include "radio/settings.h"
#include "records/record_spool.h"
#include "shared_store/server_address.h"

#include <QMutex>
#include <QObject>
#include <memory>
#include <thread>

namespace xiema {

// Why records do not reach the store: the store, its error, and where they wait meanwhile.
struct RecordTrouble {
    QString where;
    QString error;
    QString spool;
    bool spooled = true; // false: the spool could not be written either, and the record is lost
};
// For the operator, in Chinese with an English gloss.
QString TroubleText(const RecordTrouble &trouble);

class RecordKeeper : public QObject {
    Q_OBJECT
public:
    struct Identity {
        QString bench;
        QString operatorName;
        QString source; // the program: "window" or "cli"; a record naming its own keeps it
    };
    RecordKeeper(std::unique_ptr<RecordStore> store, QString spoolPath, Identity identity);
    ~RecordKeeper() override;

    // Opens the store on a thread of its own, so that it is open by the time the radio's waits
    // are over and the first record needs it, rather than before the first frame.
    void openStoreAhead();

    void setSource(const QString &source);

    // Fills the time (now, UTC), uid, bench, operator and source, then stores the record, or
    // spools it. True when it is on the disk in either; the record as kept goes to *kept.
    bool record(RadioRecord record, RadioRecord *kept = nullptr);
    // Moves spooled records into the store; works when none is left waiting.
    Result<void, QString> mergeSpool();

    RecordStore &store() { return *store_; }
    RecordSpool &spool() { return spool_; }

signals:
    // Emitted on the recording thread (a fleet lane's among them), once each time the store stops
    // taking records, again only after it took one in between; every time a record is lost. A
    // receiver on another thread connects with a context object of its own thread.
    void trouble(const xiema::RecordTrouble &trouble);

private:
    QMutex mutex_;
    std::unique_ptr<RecordStore> store_;
    RecordSpool spool_;
    Identity identity_;
    bool told_ = false;
    std::thread opening_;
};

// The bench: [records] bench= of the settings, else the host name.
QString BenchName(const SettingsValues &settings);
// The account the program runs as (the user database, or Windows' logged-in user), never a guess
// from the environment.
QString OperatorName();

// Where the user's records are kept: the SQLite file, and the spool they wait in meanwhile.
struct RecordsPlace {
    QString file;
    QString spool;
};

// The store the user's records go to: the shared server when the settings name one, else the
// SQLite file (a build without Qt SQL has none, and its records wait in the spool).
std::unique_ptr<RecordStore> UserRecordStore(const RecordsPlace &place, const ServerSettings &server);

// The record keeper a program makes at its start and hands to what records; it ends before the
// application does.
std::unique_ptr<RecordKeeper> MakeRecordKeeper(const RecordsPlace &place, const ServerSettings &server,
                                               const QString &bench);

} // namespace xiema
