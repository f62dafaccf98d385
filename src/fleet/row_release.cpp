/*
 * Measures the radio on the cable against one held row, lets the outcome decide whether the row
 * ends as done or free, and words it for operator and records. ReleaseByRadio is the path through
 * it: CheckRowOnRadio produces a RowRadioCheck, TellRelease carries it to the server,
 * ReleaseRecord turns it into a record. The later steps and the text functions work from that one
 * check without going back to the radio, so what is told, recorded and shown agree.
 */
#include "fleet/row_release.h"

#include "fleet/fleet_holding.h"
#include "fleet/fleet_record.h"
#include "records/record_keeper.h"

#include <algorithm>

namespace xiema {

namespace {

// The row as a record of the radio holding it whole: what CompareWithRecord measures against.
RadioRecord RowAsWritten(const FleetJob &job, const QString &port)
{
    // The job name stays empty and the result is set to done because this record is a yardstick
    // for the comparison; it is not handed to the record keeper.
    FleetResult written;
    written.key = job.key;
    written.port = port;
    written.done = true;
    return FleetRecord({}, job, written);
}

Message FieldNames(const QList<FieldCheck> &fields, bool same)
{
    QStringList chinese;
    QStringList english;
    for (const FieldCheck &f : fields) {
        if (f.same == same) {
            chinese << f.name.zh;
            english << f.name.en;
        }
    }
    return {chinese.join(QStringLiteral(", ")), english.join(QStringLiteral(", "))};
}

Message PartHeld(const RowRadioCheck &check)
{
    const Message holding = FieldNames(check.fields, true);
    const Message differing = FieldNames(check.fields, false);
    return {QStringLiteral("对讲机只保存了该行的一部分: %1 一致, %2 不一致").arg(holding.zh, differing.zh),
            QStringLiteral("the radio holds part of the row: %1 hold, %2 differ").arg(holding.en, differing.en)};
}

QString PartText(const RowRadioCheck &check)
{
    const Message part = PartHeld(check);
    return part.zh + QStringLiteral(" (") + part.en + u')';
}

// A line as the window shows it and as the command line prints it.
struct ReleaseLine {
    QString chinese;
    QString both;
};

QList<ReleaseLine> ReleaseText(const RowRadioCheck &check)
{
    QList<ReleaseLine> lines;
    for (const FieldCheck &f : check.fields) {
        const QString mark = f.same ? QStringLiteral("一致") : QStringLiteral("不一致");
        const QString markBoth = mark + (f.same ? QStringLiteral(" (holds)") : QStringLiteral(" (differs)"));
        // A secret field shows one value even when it differs, and takes `held` for it; a field
        // that agrees needs only one as well. The other differing fields show the row's value
        // beside the radio's.
        if (f.secret || f.same) {
            const QString &value = f.secret ? f.held : f.recorded;
            // All values go into one arg call, which fills the markers in a single pass: a value
            // that itself contains %1 is printed as it is.
            lines.append({QStringLiteral("%1: %2 — %3").arg(f.name.zh, value, mark),
                          QStringLiteral("%1 (%2): %3 — %4").arg(f.name.zh, f.name.en, value, markBoth)});
        } else {
            lines.append({QStringLiteral("%1: 该行 %2, 对讲机 %3 — %4").arg(f.name.zh, f.recorded, f.held, mark),
                          QStringLiteral("%1 (%2): 该行 (row) %3, 对讲机 (radio) %4 — %5")
                              .arg(f.name.zh, f.name.en, f.recorded, f.held, markBoth)});
        }
    }
    const auto said = [&lines](const QString &chinese, const QString &english) {
        lines.append({chinese, chinese + QStringLiteral(" (") + english + u')'});
    };
    switch (check.holds) {
    case RowOnRadio::Whole:
        said(QStringLiteral("对讲机保存整行: 该行已完成"), QStringLiteral("the radio holds the whole row: the row is done"));
        break;
    case RowOnRadio::Part:
        lines.append({PartHeld(check).zh, PartText(check)});
        said(QStringLiteral("该行已释放, 请重新写入这台对讲机"),
             QStringLiteral("the row is free again: write this radio again before it leaves the bench"));
        break;
    case RowOnRadio::Nothing:
        said(QStringLiteral("对讲机没有该行的内容: 该行已释放"),
             QStringLiteral("the radio holds none of the row: the row is free"));
        break;
    case RowOnRadio::Unread:
        break;
    }
    return lines;
}

} // namespace

RowRadioCheck CheckRowOnRadio(RadioLink &link, const Session &session, const FleetJob &job,
                              const QSet<QString> &sharedPhones)
{
    RowRadioCheck check;
    RadioHeld held;
    const RadioRecord row = RowAsWritten(job, session.port);
    // An assignment, not a comparison: a failure is kept in failedRead and leaves `holds` at its
    // default Unread, with no fields filled.
    if ((check.failedRead = ReadRecordedParts(link, session, row, held)))
        return check;
    CheckPasswords passwords;
    if (job.main)
        passwords.account = job.main->password;
    if (job.apn)
        passwords.apn = job.apn->password;
    check.fields = CompareWithRecord(row, held, passwords);
    if (std::all_of(check.fields.begin(), check.fields.end(), [](const FieldCheck &f) { return f.same; })) {
        check.holds = RowOnRadio::Whole;
        return check;
    }
    // Values every row of the profile shares (its IP, its APN) tell nothing of this row: "none of
    // it" is judged by the row's own fields.
    HeldFields own;
    if (held.main)
        own.account = held.main->account;
    if (held.gps) {
        own.phone = held.gps->phone;
        own.id = held.gps->id;
    }
    // A radio that agrees on the APN but on none of account, phone and ID counts zero here and
    // comes out Nothing; with the row's account on it, it comes out Part.
    check.holds = MatchFields(own, job, sharedPhones).held == 0 ? RowOnRadio::Nothing : RowOnRadio::Part;
    return check;
}

// Whole finishes the row in the bench's name, while Part and Nothing take the same release call:
// what sets them apart shows in the record and the lines, not on the server.
Result<void, QString> TellRelease(SharedJobStore &store, const QString &jobName, const FleetJob &job,
                                  const RowRadioCheck &check, const QString &bench)
{
    QString why;
    switch (check.holds) {
    case RowOnRadio::Whole:
        if (store.finish(jobName, job.key, bench, true, &why))
            return {};
        return Failure{why};
    case RowOnRadio::Part:
    case RowOnRadio::Nothing:
        if (store.release(jobName, job.key, &why))
            return {};
        return Failure{why};
    case RowOnRadio::Unread:
        break;
    }
    // Reached for Unread, with no call made to the store.
    return Failure{QStringLiteral("对讲机未能读取, 该行仍被占用 (the radio could not be read: the row stays held)")};
}

RadioRecord ReleaseRecord(const QString &jobName, const FleetJob &job, const RowRadioCheck &check,
                          const QString &port)
{
    FleetResult result;
    result.key = job.key;
    result.port = port;
    // Done follows what the radio holds. Whatever is not Whole gets the sentence listing what
    // holds and what differs, so a check of Nothing should not come here.
    result.done = check.holds == RowOnRadio::Whole;
    RadioRecord record = FleetRecord(jobName, job, result);
    record.message = result.done ? QStringLiteral("释放时对讲机保存整行 (released: the radio holds the whole row)")
                                 : QStringLiteral("释放: ") + PartText(check);
    return record;
}

QStringList ReleaseLines(const RowRadioCheck &check)
{
    QStringList lines;
    for (const ReleaseLine &line : ReleaseText(check))
        lines << line.both;
    return lines;
}

QStringList ReleaseLinesInChinese(const RowRadioCheck &check)
{
    QStringList lines;
    for (const ReleaseLine &line : ReleaseText(check))
        lines << line.chinese;
    return lines;
}

RowRelease ReleaseByRadio(RadioLink &link, const Session &session, const SharedJob &shared, const FleetJob &job,
                          const QSet<QString> &sharedPhones, RecordKeeper &records)
{
    RowRelease release;
    release.check = CheckRowOnRadio(link, session, job, sharedPhones);
    if (release.check.holds == RowOnRadio::Unread)
        return release;
    // The server goes before the record: if it cannot be told, `untold` is set, settled() turns
    // false and no record is written for a release the server has not taken. shared.store must be
    // set, as it is dereferenced here.
    if (const auto told = TellRelease(*shared.store, shared.name, job, release.check, shared.bench); !told) {
        release.untold = told.why();
        return release;
    }
    if (release.check.holds != RowOnRadio::Nothing)
        records.record(ReleaseRecord(shared.name, job, release.check, session.port));
    return release;
}

} // namespace xiema
