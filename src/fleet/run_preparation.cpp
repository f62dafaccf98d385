#include "fleet/run_preparation.h"

#include "fleet/fleet_run.h"
#include "records/record_keeper.h"
#include "fleet/job_profile.h"
#include "fleet/shared_ends.h"
#include "records/shared_job_server.h"

#include <QFileInfo>

namespace xiema {

namespace {

// Opens the shared job's server and asks it which rows other benches hold: a server away from
// the start is said before any radio is touched.
void PrepareSharedJob(const RunInputs &inputs, PreparedRun &prepared)
{
    SharedJob &shared = prepared.shared;
    shared.name = inputs.sharedJobName;
    auto opened = OpenSharedJobServer(inputs.server);
    shared.store = opened ? *opened : nullptr;
    shared.bench = inputs.bench;
    shared.endsFile = inputs.sharedEndsFile;
    if (!shared.store) {
        prepared.sharedError = opened.why();
        prepared.sharedTrouble = SharedJobTrouble::NoServer;
        return;
    }
    // Ends an earlier command of this bench could not tell (the server was away) go first: until
    // then the server calls those rows held, and this bench would pass them by as well.
    if (const auto told = TellKeptEnds(*shared.store, shared.bench, shared.endsFile); !told) {
        prepared.sharedError = told.why();
        prepared.sharedTrouble = SharedJobTrouble::ServerAway;
        return;
    }
    const auto held = shared.store->held(shared.name, &prepared.sharedError);
    if (!held) {
        prepared.sharedTrouble = SharedJobTrouble::ServerAway;
        return;
    }
    prepared.heldAtStart = *held;
    // One profile per job: the first bench's is the job's, and a bench with another would mix
    // the order; it is refused before any radio is touched, each differing field named.
    if (!prepared.checked.plan)
        return;
    const auto stored = shared.store->adoptProfile(shared.name, JobProfileText(*prepared.checked.plan), shared.bench,
                                                   &prepared.sharedError);
    if (!stored) {
        prepared.sharedTrouble = SharedJobTrouble::ServerAway;
        return;
    }
    if (const QStringList differences = JobProfileDifferences(*prepared.checked.plan, *stored); !differences.isEmpty()) {
        prepared.sharedTrouble = SharedJobTrouble::ProfileDiffers;
        prepared.sharedError = QStringLiteral("这台工作台的配置与共享任务 %1 的配置不同 (this bench's profile differs from "
                                              "the one job %1's first bench stored; use the job's profile, or another "
                                              "job name): %2")
                                   .arg(shared.name, differences.join(QStringLiteral("; ")));
    }
}

} // namespace

QStringList PreparedRun::chinese() const
{
    QStringList problems = checked.chinese();
    if (sharedTrouble != SharedJobTrouble::None)
        problems << sharedError;
    return problems;
}

PreparedRun PrepareRun(const RunInputs &inputs)
{
    PreparedRun prepared;
    if (inputs.rowsPath.isEmpty()) {
        prepared.checked.problems = inputs.profilePath.isEmpty() ? CheckFleetProfile(inputs.profile)
                                                                 : LoadFleetProfile(inputs.profilePath).problems;
        prepared.checked.problems.append({QString(), {QStringLiteral("请先载入表格"), QStringLiteral("load the rows first")}});
    } else {
        prepared.checked = inputs.profilePath.isEmpty()
                               ? CheckFleetPlan(inputs.profile, inputs.rowsPath, inputs.reportPath)
                               : ReadFleetPlan(inputs.profilePath, inputs.rowsPath, inputs.reportPath);
    }
    if (!inputs.sharedJobName.isEmpty())
        PrepareSharedJob(inputs, prepared);
    if (prepared.checked.plan) {
        prepared.jobs = FleetJobs(*prepared.checked.plan);
        for (FleetJob &job : prepared.jobs)
            job.rowsFile = QFileInfo(inputs.rowsPath).fileName();
    }
    return prepared;
}

QString AdoptPreparation(FleetRun &run, const PreparedRun &prepared)
{
    if (!run.refusal().isEmpty())
        return run.refusal();
    run.shareJob(prepared.shared);
    return {};
}

} // namespace xiema
