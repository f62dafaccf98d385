/*
 * Serves the fleet rows to a table view from one of two sources: results known before a run, or a
 * live FleetRun. showPlanned and follow switch between them inside a model reset, and status and
 * totals read whichever is set. During a run no state is copied, so rowChanged merely tells the
 * view to ask again.
 */
#include "ui/fleet_rows_model.h"

#include "ui/window_text.h"

#include "fleet/fleet_report.h"

namespace xiema {

FleetRowsModel::FleetRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

void FleetRowsModel::showPlanned(const QList<FleetRow> &rows, const QHash<QString, PartSet> &doneParts,
                                 bool main, bool apn, bool gps)
{
    beginResetModel();
    rows_ = rows;
    // With no run set, status and totals fall back to doneBefore_, which is filled below with one
    // flag per row in the same order as rows_.
    run_ = nullptr;
    doneBefore_.clear();
    doneBefore_.reserve(rows.size());
    for (const FleetRow &row : rows)
        doneBefore_ << DoneBefore(doneParts, row.Key(), main, apn, gps);
    endResetModel();
}

// Keeps the pointer without owning the run, so the run has to live as long as it is followed. The
// old flags are dropped because the run answers for the rows from here on.
void FleetRowsModel::follow(const QList<FleetRow> &rows, const FleetRun *run)
{
    beginResetModel();
    rows_ = rows;
    run_ = run;
    doneBefore_.clear();
    endResetModel();
}

void FleetRowsModel::rowChanged(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    const QModelIndex cell = index(row, StatusColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

RowStatus FleetRowsModel::status(int row) const
{
    if (run_ && row < run_->rowCount())
        return run_->rowStatus(row);
    // value() gives false past the end of the list, so a row without a flag is Pending.
    return doneBefore_.value(row) ? RowStatus::Done : RowStatus::Pending;
}

FleetRun::Totals FleetRowsModel::totals() const
{
    if (run_)
        return run_->totals();
    // Without a run a row is either done or pending: 100 rows with 30 flags set give 30 done and
    // 70 pending.
    FleetRun::Totals t;
    t.done = int(doneBefore_.count(true));
    t.pending = int(rows_.size()) - t.done;
    return t;
}

QString FleetRowsModel::StatusText(RowStatus status, const QString &message)
{
    switch (status) {
    case RowStatus::Pending:
        // A row held back names the radio to check first.
        return message.isEmpty() ? QStringLiteral("待写") : QStringLiteral("待写: ") + message;
    case RowStatus::Writing:
        return QStringLiteral("写入中");
    case RowStatus::Done:
        return QStringLiteral("成功");
    case RowStatus::Failed:
        // Leaves the switch for the shared return below, which puts the message after the word for
        // a failure.
        break;
    }
    return QStringLiteral("失败: ") + message;
}

int FleetRowsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows; a valid parent is a cell, and a cell has nothing under it.
    return parent.isValid() ? 0 : int(rows_.size());
}

int FleetRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FleetRowsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size())
        return {};
    const FleetRow &row = rows_.at(index.row());
    switch (index.column()) {
    case LineColumn:
        return QString::number(row.line);
    case AccountColumn:
        return row.account;
    case PhoneColumn:
        return row.phone;
    case IdColumn:
        return row.id;
    case StatusColumn:
        return StatusText(status(index.row()), run_ ? ui::ChineseOnly(run_->rowMessage(index.row())) : QString());
    default:
        return {};
    }
}

QVariant FleetRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const QStringList titles{QStringLiteral("行"), QStringLiteral("账号"), QStringLiteral("终端手机号"),
                                    QStringLiteral("终端ID"), QStringLiteral("状态")};
    // The titles follow the order of the Column enum, and a section past the end gives an empty
    // text.
    return titles.value(section);
}

} // namespace xiema
