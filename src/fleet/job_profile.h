#pragma once
// A shared job's one profile: the settings every bench of the job writes, as the job's first
// bench stored them on the server. Values as they are, passwords only as salted, stretched
// digests (PBKDF2-HMAC-SHA256), so the server never holds a password; a bench whose profile
// differs is told each field that differs, a password only as "不同".
#include "fleet/fleet_plan.h"

#include <QString>
#include <QStringList>

namespace xiema {

// The plan's profile as the job stores it (JSON), its passwords digested with a new salt.
QString JobProfileText(const FleetPlan &plan);

// Each field in which the plan differs from the job's stored profile ("APN名称: 这台 cmwap,
// 任务 cmnet"; "APN密码: 不同"); empty when they agree.
QStringList JobProfileDifferences(const FleetPlan &plan, const QString &stored);

} // namespace xiema
