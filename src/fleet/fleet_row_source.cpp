#include "fleet_row_source.h"

#include <algorithm>

namespace xiema {

FleetRowSource::FleetRowSource(QList<FleetJob> jobs, QList<bool> taken)
    : jobs_(std::move(jobs)), taken_(std::move(taken)), sharedPhones_(SharedPhones(jobs_))
{
    taken_.resize(jobs_.size());
}

std::optional<FleetRowSource::Taken> FleetRowSource::takeLocked()
{
    for (qsizetype row = 0; row < taken_.size(); ++row) {
        if (!taken_[row]) {
            taken_[row] = true;
            return Taken{int(row), jobs_.at(row)};
        }
    }
    return std::nullopt;
}

std::optional<FleetRowSource::Taken> FleetRowSource::take()
{
    std::lock_guard lock(mutex_);
    if (stopped_ || taken_.count(false) <= promised_)
        return std::nullopt;
    return takeLocked();
}

bool FleetRowSource::promise()
{
    std::lock_guard lock(mutex_);
    if (stopped_ || taken_.count(false) <= promised_)
        return false;
    ++promised_;
    return true;
}

std::optional<FleetRowSource::Taken> FleetRowSource::takePromised()
{
    std::lock_guard lock(mutex_);
    promised_ = std::max(0, promised_ - 1);
    if (halted_)
        return std::nullopt;
    return takeLocked();
}

void FleetRowSource::release()
{
    std::lock_guard lock(mutex_);
    promised_ = std::max(0, promised_ - 1);
}

std::optional<FleetRowSource::Taken> FleetRowSource::takeAgain(int row)
{
    std::lock_guard lock(mutex_);
    if (halted_ || row < 0 || row >= taken_.size())
        return std::nullopt;
    taken_[row] = true;
    return Taken{row, jobs_.at(row)};
}

void FleetRowSource::giveBack(int row)
{
    std::lock_guard lock(mutex_);
    if (row >= 0 && row < taken_.size())
        taken_[row] = false;
}

bool FleetRowSource::handedOut(const QString &account, const QString &terminalId) const
{
    std::lock_guard lock(mutex_);
    for (qsizetype row = 0; row < taken_.size(); ++row) {
        if (!taken_[row])
            continue;
        const FleetJob &job = jobs_.at(row);
        if ((!account.isEmpty() && job.main && job.account == account)
            || (!terminalId.isEmpty() && job.gps && job.terminalId == terminalId))
            return true;
    }
    return false;
}

RowHolding FleetRowSource::holding(const HeldFields &held) const
{
    std::lock_guard lock(mutex_);
    return JudgeHolding(held, jobs_, taken_, sharedPhones_);
}

int FleetRowSource::lineOf(int row) const
{
    return row >= 0 && row < jobs_.size() ? jobs_.at(row).line : 0;
}

bool FleetRowSource::namesMain() const
{
    return !jobs_.isEmpty() && jobs_.first().main.has_value();
}

bool FleetRowSource::namesGps() const
{
    return !jobs_.isEmpty() && jobs_.first().gps.has_value();
}

bool FleetRowSource::anyLeft() const
{
    return left() > 0;
}

int FleetRowSource::left() const
{
    std::lock_guard lock(mutex_);
    return stopped_ ? 0 : std::max(0, int(taken_.count(false)) - promised_);
}

void FleetRowSource::stop()
{
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

void FleetRowSource::halt()
{
    std::lock_guard lock(mutex_);
    stopped_ = halted_ = true;
}

bool FleetRowSource::stopped() const
{
    std::lock_guard lock(mutex_);
    return stopped_;
}

} // namespace xiema
