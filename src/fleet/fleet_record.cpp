/*
 * Turns one finished fleet job into the flat record kept for its radio. Values come from the job's
 * parts, while the outcome, port and cause come from the result. The parts that ran are looked up
 * again to decide whether a password reached the radio.
 */
#include "fleet/fleet_record.h"

#include "radio/port_causes.h"

namespace xiema {

namespace {

// The row as the dealer finds it in the sheet, as the fleet window's table numbers it.
QString RowPlace(const FleetJob &job)
{
    if (job.line <= 0)
        return job.key;
    const QString line = QStringLiteral("第 %1 行").arg(job.line);
    return job.rowsFile.isEmpty() ? line : job.rowsFile + u' ' + line;
}

} // namespace

RadioRecord FleetRecord(const QString &jobName, const FleetJob &job, const FleetResult &result)
{
    RadioRecord r;
    r.operation = QString::fromLatin1(recordop::FleetRadio);
    r.source = QStringLiteral("fleet");
    r.port = result.port;
    r.job = jobName;
    r.row = RowPlace(job);
    r.account = job.account;
    r.terminalId = job.terminalId;
    r.serial = job.serial;
    r.done = result.done;
    // A part that did not run (the radio stopped answering before it) wrote nothing of its own.
    const auto ran = [&result](Part part) -> const FleetPartResult * {
        for (const FleetPartResult &p : result.parts) {
            if (p.part == part)
                return &p;
        }
        return nullptr;
    };
    // Needs both flags: a part with no result, or one that sent frames without being logged in,
    // does not count as having written its password.
    const auto wentToRadio = [](const FleetPartResult *p) {
        return p && p->framesSent && p->loggedIn;
    };
    if (job.main) {
        r.ip = QStringList(job.main->ip.begin(), job.main->ip.end()).join(u'.');
        // Replaces the job's own account set above, so the record shows what the main part
        // carried.
        r.account = job.main->account;
        r.phoneSwitch = job.main->phoneOn ? QStringLiteral("on") : QStringLiteral("off");
        r.passwordWritten = wentToRadio(ran(Part::Main));
    }
    if (job.apn) {
        r.apnName = job.apn->name;
        // Or-ed, so an APN part that did not get to the radio cannot clear a true left by the main
        // part.
        r.passwordWritten = r.passwordWritten || wentToRadio(ran(Part::Apn));
    }
    if (job.gps) {
        r.gpsAddress = job.gps->address;
        r.gpsPort = job.gps->port;
        r.terminalPhone = job.gps->phone;
        r.terminalId = job.gps->id;
    }
    if (!r.done) {
        r.message = result.message;
        for (const FleetPartResult &p : result.parts) {
            // The first part that did not succeed is named; later ones are ignored.
            if (p.outcome != Outcome::Success) {
                r.failingPart = PartName(p.part);
                break;
            }
        }
    }
    if (result.portCause != PortCause::None)
        r.portCause = CauseName(result.portCause);
    return r;
}

} // namespace xiema
