#pragma once
// The fleet window's table of radios: the rows of the plan, each with its state, read from the
// run while one exists and from the report's earlier results before. A model, so a table of a
// hundred thousand rows costs no widget per cell.
#include "fleet/fleet_plan.h"
#include "fleet/fleet_run.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>

namespace xiema {

class FleetRowsModel : public QAbstractTableModel {
public:
    enum Column { LineColumn, AccountColumn, PhoneColumn, IdColumn, StatusColumn, ColumnCount };

    explicit FleetRowsModel(QObject *parent = nullptr);

    // The rows before a run: a row the report already lists as done (every part `named` written)
    // shows as done, since it will not be written again.
    void showPlanned(const QList<FleetRow> &rows, const QHash<QString, PartSet> &doneParts, bool main, bool apn,
                     bool gps);
    // The rows of a run: their states are the run's from now on, until rows are planned again.
    void follow(const QList<FleetRow> &rows, const FleetRun *run);
    // The run has changed a row's state.
    void rowChanged(int row);

    FleetRun::Totals totals() const;
    static QString StatusText(RowStatus status, const QString &message);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    RowStatus status(int row) const;

    QList<FleetRow> rows_;
    QList<bool> doneBefore_;
    const FleetRun *run_ = nullptr;
};

} // namespace xiema
