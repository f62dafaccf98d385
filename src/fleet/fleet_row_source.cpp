#include "fleet/fleet_row_source.h"

#include <algorithm>

namespace xiema {

FleetRowSource::FleetRowSource(QList<FleetJob> jobs, QList<bool> taken)
    : jobs_(std::move(jobs)), taken_(std::move(taken)), sharedPhones_(SharedPhones(jobs_))
{
    taken_.resize(jobs_.size());
    numbers_.resize(jobs_.size());
    takenBy_.resize(jobs_.size());
    reservedFor_.resize(jobs_.size());
    numbered_ = std::any_of(jobs_.begin(), jobs_.end(), [](const FleetJob &job) { return !job.serial.isEmpty(); });
}

void FleetRowSource::requireNumbers(bool on)
{
    std::lock_guard lock(mutex_);
    numbersRequired_ = on;
}

bool FleetRowSource::numbersRequired() const
{
    std::lock_guard lock(mutex_);
    return numbersRequired_ || numbered_;
}

bool FleetRowSource::numbered() const
{
    return numbered_;
}

void FleetRowSource::setNumber(const QString &port, const QString &number)
{
    std::lock_guard lock(mutex_);
    if (number.isEmpty())
        pendingNumbers_.remove(port);
    else
        pendingNumbers_.insert(port, number);
}

QString FleetRowSource::numberFor(const QString &port) const
{
    std::lock_guard lock(mutex_);
    return pendingNumbers_.value(port);
}

bool FleetRowSource::awaitsNumber(const QString &port) const
{
    std::lock_guard lock(mutex_);
    return (numbersRequired_ || numbered_) && !pendingNumbers_.contains(port);
}

int FleetRowSource::rowOfNumber(const QString &number) const
{
    if (number.isEmpty())
        return -1;
    for (qsizetype row = 0; row < jobs_.size(); ++row)
        if (jobs_.at(row).serial == number)
            return int(row);
    return -1;
}

QString FleetRowSource::numberOf(int row) const
{
    std::lock_guard lock(mutex_);
    return numbers_.value(row);
}

int FleetRowSource::takenWithNumber(const QString &number) const
{
    std::lock_guard lock(mutex_);
    return number.isEmpty() ? -1 : int(numbers_.indexOf(number));
}

std::optional<FleetRowSource::Taken> FleetRowSource::takeNumberedLocked(const QString &port)
{
    const QString number = pendingNumbers_.value(port);
    if (number.isEmpty()) {
        // A radio with no number where every one needs its own is not given a row.
        if (numbersRequired_ || numbered_)
            return std::nullopt;
        return takeLocked(port);
    }
    std::optional<Taken> taken;
    if (numbered_) {
        const int row = rowOfNumber(number);
        if (row < 0 || taken_[row])
            return std::nullopt;
        taken_[row] = true;
        taken = Taken{row, jobs_.at(row)};
    } else {
        taken = takeLocked(port);
        if (!taken)
            return std::nullopt;
        taken->job.serial = number;
    }
    pendingNumbers_.remove(port);
    numbers_[taken->row] = number;
    takenBy_[taken->row] = port;
    return taken;
}

std::optional<FleetRowSource::Taken> FleetRowSource::take(const QString &port)
{
    std::lock_guard lock(mutex_);
    if (stopped_ || taken_.count(false) <= promised_)
        return std::nullopt;
    return takeNumberedLocked(port);
}

std::optional<FleetRowSource::Taken> FleetRowSource::takePromised(const QString &port)
{
    std::lock_guard lock(mutex_);
    promised_ = std::max(0, promised_ - 1);
    if (halted_)
        return std::nullopt;
    return takeNumberedLocked(port);
}

std::optional<FleetRowSource::Taken> FleetRowSource::takeAgain(const QString &port, const Taken &passed, bool promised)
{
    if (passed.job.serial.isEmpty())
        return promised ? takeInsteadOfPromised() : take();
    if (numbered_)
        return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        numbers_[passed.row].clear();
        takenBy_[passed.row].clear();
        pendingNumbers_.insert(port, passed.job.serial);
    }
    return take(port);
}

std::optional<FleetRowSource::Taken> FleetRowSource::takeLocked(const QString &port)
{
    const auto takeRow = [this](qsizetype row) {
        taken_[row] = true;
        return Taken{int(row), jobs_.at(row)};
    };
    // A row interrupted on this port goes to the radio here first.
    if (!port.isEmpty())
        for (qsizetype row = 0; row < taken_.size(); ++row)
            if (!taken_[row] && reservedFor_[row] == port)
                return takeRow(row);
    for (qsizetype row = 0; row < taken_.size(); ++row)
        if (!taken_[row] && reservedFor_[row].isEmpty())
            return takeRow(row);
    return std::nullopt;
}

void FleetRowSource::reserve(int row, const QString &port)
{
    std::lock_guard lock(mutex_);
    if (row >= 0 && row < reservedFor_.size())
        reservedFor_[row] = port;
}

bool FleetRowSource::reservedFor(const QString &port) const
{
    std::lock_guard lock(mutex_);
    for (qsizetype row = 0; row < taken_.size(); ++row)
        if (!taken_[row] && reservedFor_[row] == port)
            return true;
    return false;
}

std::optional<std::pair<int, QString>> FleetRowSource::reservedElsewhere(const QString &port) const
{
    std::lock_guard lock(mutex_);
    for (qsizetype row = 0; row < taken_.size(); ++row)
        if (!taken_[row] && !reservedFor_[row].isEmpty() && reservedFor_[row] != port)
            return std::pair{int(row), reservedFor_[row]};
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

std::optional<FleetRowSource::Taken> FleetRowSource::takeInsteadOfPromised()
{
    std::lock_guard lock(mutex_);
    // Rows promised to other lanes stay theirs.
    if (halted_ || taken_.count(false) <= promised_)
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
    if (row < 0 || row >= taken_.size())
        return;
    taken_[row] = false;
    // Nothing reached the radio: its number waits for it again on its port.
    if (!numbers_[row].isEmpty() && !pendingNumbers_.contains(takenBy_[row]))
        pendingNumbers_.insert(takenBy_[row], numbers_[row]);
    numbers_[row].clear();
    takenBy_[row].clear();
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
