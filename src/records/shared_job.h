#pragma once
// A fleet job shared by several benches through one server: each row is claimed before a radio is
// programmed with it, so every row is programmed once and no row twice.
#include <QDateTime>
#include <QList>
#include <QString>

namespace xiema {

enum class ClaimAnswer {
    Claimed,     // this bench now holds the row
    Done,        // some bench programmed it already
    Held,        // another bench (or a bench that died) holds it; an operator must release it
    Unreachable, // the server could not be asked: claim nothing, write nothing
};

struct HeldRow {
    QString row;
    QString bench;
    QDateTime since; // UTC
};

class SharedJobStore {
public:
    virtual ~SharedJobStore() = default;
    virtual ClaimAnswer claim(const QString &job, const QString &row, const QString &bench, QString *error) = 0;
    // done: the row is closed for good; not done (nothing reached the radio, or it failed before
    // any frame was sent): the row is free for any bench again.
    virtual bool finish(const QString &job, const QString &row, bool done, QString *error) = 0;
    virtual QList<HeldRow> held(const QString &job, QString *error) = 0;
    // Frees a held row after an operator checked its radio.
    virtual bool release(const QString &job, const QString &row, QString *error) = 0;
};

} // namespace xiema
