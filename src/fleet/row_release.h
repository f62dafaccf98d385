#pragma once
// A held row of a shared job released on the word of its radio, not the operator's: the radio on
// the cable is read part by part as the row writes them. Holding the row whole, the row is done
// (by this bench, which keeps the record); holding none of it, the row is free for any bench;
// holding part of it, the row is free too, and what the radio holds is said and recorded, since
// that radio must be written again before it leaves the bench.
#include "fleet/fleet_job.h"
#include "fleet/radio_check.h"
#include "fleet/shared_claims.h"
#include "shared_store/shared_job.h"

#include <QSet>

namespace xiema {

class RadioLink;
class RecordKeeper;

enum class RowOnRadio { Whole, Part, Nothing, Unread };

struct RowRadioCheck {
    RowOnRadio holds = RowOnRadio::Unread;
    // Every value the row writes against the radio's; a password only as 相同/不同.
    QList<FieldCheck> fields;
    std::optional<TransactionResult> failedRead; // why the radio could not be read (Unread)
};

// sharedPhones: terminal phones several rows of the job write; they tell no row apart.
RowRadioCheck CheckRowOnRadio(RadioLink &link, const Session &session, const FleetJob &job,
                              const QSet<QString> &sharedPhones = {});

// The server told what the radio decided: done by bench for Whole, free otherwise. Why not, when
// the server could not be told (or the row was no longer held, for a free one).
Result<void, QString> TellRelease(SharedJobStore &store, const QString &jobName, const FleetJob &job,
                                  const RowRadioCheck &check, const QString &bench);

// The record a release leaves for Whole and Part (none for a radio holding nothing of the row).
RadioRecord ReleaseRecord(const QString &jobName, const FleetJob &job, const RowRadioCheck &check,
                          const QString &port);

// The release's lines for the operator, each in Chinese with its English; never a password.
QStringList ReleaseLines(const RowRadioCheck &check);
// The same lines in Chinese alone, for the windows.
QStringList ReleaseLinesInChinese(const RowRadioCheck &check);

// What a release came to: the radio's word, and why the server could not be told it (the row then
// stays as the server held it).
struct RowRelease {
    RowRadioCheck check;
    std::optional<QString> untold;
    bool settled() const { return check.holds != RowOnRadio::Unread && !untold; }
};

// The release itself, the same from the window and the command line: the radio on the session's
// port read against the row, the server told what it decided, and the record left (for a radio
// holding some of the row) once the server has it. A radio that cannot be read leaves the row held.
RowRelease ReleaseByRadio(RadioLink &link, const Session &session, const SharedJob &shared, const FleetJob &job,
                          const QSet<QString> &sharedPhones, RecordKeeper &records);

} // namespace xiema
