#pragma once
// What a rerun's rows must agree on with the report: a radio is known by its account and terminal
// ID together, so a row that changed one of them since it was done would be a new radio to the
// run, and its account (or ID) would end up on two radios.
#include "fleet/fleet_plan.h"
#include "fleet/plan_problem.h"

#include <QList>
#include <QString>

namespace xiema {

// A problem for each row whose account was done with another ID, or whose ID with another account.
QList<PlanProblem> ChangedRowProblems(const QList<FleetRow> &rows, const QString &rowsPath, const QString &reportPath);

} // namespace xiema
