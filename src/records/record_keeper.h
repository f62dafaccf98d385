#pragma once
// Keeps the record of every operation that talked to a radio: fills in when, where and who, and
// puts it on the disk before the caller tells the operator the outcome. When the store cannot be
// written (read-only, full, locked) the radio work goes on: the operator is told once, and the
// records wait in a spool that is merged into the store as soon as it takes records again.
#include "records/record_spool.h"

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
    // Moves spooled records into the store; true when none is left waiting.
    bool mergeSpool(QString *error = nullptr);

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

// The bench: [records] bench= in xiema.ini, else the host name.
QString BenchName();
// The account the program runs as (the user database, or Windows' logged-in user), never a guess
// from the environment.
QString OperatorName();
// Where the user's records are: XIEMA_RECORDS_FILE, else records.sqlite in the user's data folder.
QString DefaultRecordsFile();
// The spool of the user's records: XIEMA_RECORDS_SPOOL, else beside the records file.
QString DefaultSpoolFile();

// The store the user's records go to: the SQLite file of DefaultRecordsFile() (a build without
// Qt SQL has none, and its records wait in the spool).
std::unique_ptr<RecordStore> DefaultRecordStore();

// The record keeper of this program, made at first use on the user's records file and ended with
// the application; the programs hand it to what records. Tests and programs may set up their own.
RecordKeeper &ProgramRecordKeeper();
void SetProgramRecordKeeper(std::unique_ptr<RecordKeeper> keeper);

} // namespace xiema
