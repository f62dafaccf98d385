#pragma once
// A report's CSV read back as its header names the cells: quoted cells, doubled quotes, a byte
// order mark at the start. Only what the documents need of the report, nothing of its writing.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

namespace xiema::documents {

class ReportCsv {
public:
    // `text`: the file's bytes, UTF-8.
    explicit ReportCsv(const QByteArray &text);

    const QStringList &header() const { return header_; }
    bool hasColumn(const QString &name) const { return columns_.contains(name); }
    qsizetype lineCount() const { return lines_.size(); }
    // The cell of line `line` (0 is the first after the header) under the column `name`; empty
    // when the column or the cell is missing.
    QString cell(qsizetype line, const QString &name) const;

private:
    QStringList header_;
    QHash<QString, qsizetype> columns_;
    QList<QStringList> lines_;
};

} // namespace xiema::documents
