#include "ui/records_model.h"

#include "ui/record_texts.h"

#include <QMetaObject>
#include <limits>

namespace xiema {

namespace {

// The record's values the columns show, headed by their labels.
const char *const ColumnFields[RecordsModel::ColumnCount] = {"time", "operation", "account", "terminalId", "ip",
                                                             "done", "bench", "port", "serial"};

static_assert(int(RecordColumn::Port) == RecordsModel::PortColumn && int(RecordColumn::Ip) == RecordsModel::IpColumn
                  && int(RecordColumn::Serial) == RecordsModel::SerialColumn,
              "the table's columns are the store's sort columns");

} // namespace

RecordsModel::RecordsModel(RecordStore *store, QObject *parent) : QAbstractTableModel(parent), store_(store) {}

void RecordsModel::setQuery(const RecordQuery &query)
{
    // The window's filters carry no sort order, so the one set through the header is kept over
    // them.
    const RecordColumn sortBy = wanted_.sortBy;
    const bool descending = wanted_.descending;
    wanted_ = query;
    wanted_.sortBy = sortBy;
    wanted_.descending = descending;
    refresh();
}

void RecordsModel::refresh()
{
    beginResetModel();
    pages_.clear();
    recentPages_.clear();
    query_ = wanted_;
    const QString before = error_;
    error_.clear();
    total_ = 0;
    if (!store_) {
        error_ = QStringLiteral("没有记录库");
    } else {
        // A snapshot: records stored from now on (a fleet running beside, a spool merged with its
        // older times, another bench's) would shift the pages between two fetches and show a row
        // twice or not at all. By id, since a record may arrive with any time.
        if (const auto last = store_->lastId()) {
            query_.throughId = *last;
        } else {
            const QDateTime now = QDateTime::currentDateTimeUtc().addMSecs(1);
            if (!query_.until.isValid() || query_.until > now)
                query_.until = now;
        }
        const auto counted = store_->count(query_);
        if (counted)
            total_ = *counted;
        else
            error_ = counted.why().isEmpty() ? QStringLiteral("记录库无法读取") : counted.why();
    }
    endResetModel();
    if (error_ != before)
        emit errorChanged(error_);
    emit totalChanged(total_);
}

void RecordsModel::fail(const QString &error) const
{
    if (error_ == error)
        return;
    error_ = error;
    // Told after the paint or the call that met it: a view must not be reset in its own paint.
    QMetaObject::invokeMethod(const_cast<RecordsModel *>(this), &RecordsModel::announceError, Qt::QueuedConnection);
}

void RecordsModel::announceError()
{
    emit errorChanged(error_);
}

const QList<RadioRecord> *RecordsModel::page(qint64 number) const
{
    const auto found = pages_.constFind(number);
    if (found != pages_.cend()) {
        recentPages_.removeOne(number);
        recentPages_.append(number);
        return &found.value();
    }
    // After a failure the store is not asked again for every cell painted; a refresh asks again.
    if (!store_ || !error_.isEmpty())
        return nullptr;
    ++pagesFetched_;
    auto rows = store_->find(query_, number * PageSize, PageSize);
    if (!rows) {
        fail(rows.why().isEmpty() ? QStringLiteral("记录库无法读取") : rows.why());
        return nullptr;
    }
    if (recentPages_.size() >= KeptPages)
        pages_.remove(recentPages_.takeFirst());
    recentPages_.append(number);
    return &pages_.insert(number, std::move(*rows)).value();
}

std::optional<RadioRecord> RecordsModel::record(int row) const
{
    if (row < 0 || row >= total_)
        return std::nullopt;
    // Row 450 is entry 50 of page 2, which is fetched from offset 400.
    const QList<RadioRecord> *rows = page(row / PageSize);
    const qsizetype at = row % PageSize;
    // A page may come back shorter than the count promised, so the position is checked as well.
    if (!rows || at >= rows->size())
        return std::nullopt;
    return rows->at(at);
}

int RecordsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The view counts rows in int, so a larger total is cut to the largest int.
    return int(std::min<qint64>(total_, std::numeric_limits<int>::max()));
}

int RecordsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const QList<RadioRecord> *rows = page(index.row() / PageSize);
    const qsizetype at = index.row() % PageSize;
    if (!rows || at >= rows->size())
        return {};
    const RadioRecord &r = rows->at(at);
    switch (index.column()) {
    case TimeColumn:
        return ui::LocalTimeText(r.time);
    case OperationColumn:
        return ui::OperationText(r.operation);
    case AccountColumn:
        return r.account;
    case TerminalIdColumn:
        return r.terminalId;
    case IpColumn:
        return r.ip;
    case OutcomeColumn:
        return ui::OutcomeText(r);
    case BenchColumn:
        return r.bench;
    case PortColumn:
        return r.port;
    case SerialColumn:
        return r.serial;
    default:
        return {};
    }
}

QVariant RecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(RecordFieldNamed(ColumnFields[section])->label);
    // The time reads newest first when its header is clicked; texts from A.
    if (role == Qt::InitialSortOrderRole)
        return int(section == TimeColumn ? Qt::DescendingOrder : Qt::AscendingOrder);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void RecordsModel::sort(int column, Qt::SortOrder order)
{
    // A header without a sort column passes -1; the last order then stays.
    if (column < 0 || column >= ColumnCount)
        return;
    const auto sortBy = RecordColumn(column);
    const bool descending = order == Qt::DescendingOrder;
    // An order already in force is dropped, sparing the store a count and the view a reset.
    if (wanted_.sortBy == sortBy && wanted_.descending == descending && query_.sortBy == sortBy
        && query_.descending == descending)
        return;
    wanted_.sortBy = sortBy;
    wanted_.descending = descending;
    refresh();
}

} // namespace xiema
