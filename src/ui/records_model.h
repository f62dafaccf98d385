#pragma once
// The records window's table: a view over a store's query. It asks the store for the count and
// fetches the rows a page at a time as they are shown, so a store of a million records costs a
// few pages in memory; sorting goes back to the store.
#include "records/record_store.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <optional>

namespace xiema {

class RecordsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The columns the store sorts by, in RecordColumn's order.
    enum Column {
        TimeColumn,
        OperationColumn,
        AccountColumn,
        TerminalIdColumn,
        IpColumn,
        OutcomeColumn,
        BenchColumn,
        PortColumn,
        SerialColumn,
        ColumnCount
    };
    static constexpr int PageSize = 200;
    // Pages kept at once; the ones used longest ago go first.
    static constexpr int KeptPages = 16;

    explicit RecordsModel(RecordStore *store, QObject *parent = nullptr);

    // Shows what the query finds, sorted as the table's header says, as the store holds it now:
    // records added later appear at the next refresh, and never shift the rows already shown.
    void setQuery(const RecordQuery &query);
    void refresh();
    // The query as sent to the store, the snapshot's end included: an export asks for the same rows.
    const RecordQuery &query() const { return query_; }
    qint64 total() const { return total_; }
    // Why the store could not be read; nothing when it could.
    std::optional<QString> failure() const { return error_.isEmpty() ? std::nullopt : std::optional(error_); }
    // The record of a row, fetched with its page when not at hand.
    std::optional<RadioRecord> record(int row) const;
    // The store was asked for pages this many times (for tests of the paging).
    int pagesFetched() const { return pagesFetched_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // The store failed (error not empty) or answered again (error empty).
    void errorChanged(const QString &error);
    // The count of what is shown changed.
    void totalChanged(qint64 total);

private:
    const QList<RadioRecord> *page(qint64 number) const;
    void fail(const QString &error) const;
    void announceError();

    RecordStore *store_;
    RecordQuery wanted_; // as the window asked, without the snapshot's end
    RecordQuery query_;
    qint64 total_ = 0;
    mutable QString error_;
    mutable QHash<qint64, QList<RadioRecord>> pages_;
    mutable QList<qint64> recentPages_; // most recent last
    mutable int pagesFetched_ = 0;
};

} // namespace xiema
