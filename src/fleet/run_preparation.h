#pragma once
// What a fleet run is made from, checked whole before any radio is touched: the plan (a profile,
// the rows, the report) and, for a job shared with other benches, its server. The fleet window
// and `xiema-cli batch` prepare their runs here; each then makes the FleetRun from the jobs
// prepared (with the record keeper it hands the run) and gives it to AdoptPreparation.
#include "fleet/fleet_job.h"
#include "fleet/fleet_plan.h"
#include "fleet/fleet_profile.h"
#include "fleet/shared_claims.h"
#include "shared_store/server_address.h"

#include <QList>
#include <QString>

namespace xiema {

class FleetRun;

struct RunInputs {
    // The profile as the window holds it; ignored when profilePath names the profile's file.
    FleetProfile profile;
    QString profilePath;
    // Empty: no rows are loaded yet, and only the profile is checked.
    QString rowsPath;
    QString reportPath;
    // The job shared with other benches; empty when the run is this bench's alone.
    QString sharedJobName;
    // For a shared job: its server, this bench's name, and where the bench keeps the ends the
    // server did not hear.
    ServerSettings server;
    QString bench;
    QString sharedEndsFile;
};

// Why a shared job cannot be used.
enum class SharedJobTrouble {
    None,
    NoServer,   // none is set, its address is wrong, or its password cannot be read
    ServerAway, // the server did not answer
    ProfileDiffers, // this bench's profile is not the job's (as its first bench stored it)
};

struct PreparedRun {
    // The plan, or every problem of the profile, the rows and the report; the notes either way.
    FleetPlanResult checked;
    SharedJob shared;
    // The shared job's rows other benches held when it was asked.
    QList<HeldRow> heldAtStart;
    SharedJobTrouble sharedTrouble = SharedJobTrouble::None;
    QString sharedError; // the sentence saying why, when there is trouble
    // One job per row of the plan, each naming the rows file.
    QList<FleetJob> jobs;

    bool ready() const { return checked.plan && sharedTrouble == SharedJobTrouble::None; }
    // Every problem, in Chinese (the window's list): the plan's, then the shared job's.
    QStringList chinese() const;
};

PreparedRun PrepareRun(const RunInputs &inputs);

// Gives a run made from `prepared.jobs` the prepared shared job. Returns why the run cannot
// start (another run holds its report), empty when it can.
QString AdoptPreparation(FleetRun &run, const PreparedRun &prepared);

} // namespace xiema
