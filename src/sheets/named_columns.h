#pragma once
// A CSV read back by the names its header gives the columns: a file this system wrote (a fleet
// report), whose columns are found by name whatever their order.
#include "sheets/csv_table.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace xiema {

class NamedColumns {
public:
    // `bytes`: the file's bytes as it holds them.
    explicit NamedColumns(const QByteArray &bytes);

    const QStringList &header() const { return header_; }
    bool hasColumn(const QString &name) const { return columns_.contains(name); }
    qsizetype lineCount() const { return lines_.size(); }
    // The cell of line `line` (0 is the first after the header) under the column `name`; empty
    // when the column or the cell is missing.
    QString cell(qsizetype line, const QString &name) const;

private:
    QStringList header_;
    QHash<QString, qsizetype> columns_;
    QList<SheetRow> lines_;
};

} // namespace xiema
