#pragma once
// Shared fleet jobs on the PostgreSQL server: one table of claimed rows (held by a bench, or done),
// a row claimed by a single INSERT that only one bench can win. Every call opens its own
// connection, so lanes on their own threads may call at once.
#include "server_address.h"
#include "shared_job.h"

#include <atomic>
#include <functional>

class QSqlDatabase;

namespace xiema {

class PgSharedJobStore : public SharedJobStore {
public:
    // Reads the password file, if the address names one; setupError() then says why it could not.
    explicit PgSharedJobStore(ServerAddress address);
    QString setupError() const { return setupError_; }

    QString where() const override;
    ClaimAnswer claim(const QString &job, const QString &row, const QString &bench, const QString &note,
                      QString *error) override;
    bool finish(const QString &job, const QString &row, const QString &bench, bool done, QString *error) override;
    bool keepHeld(const QString &job, const QString &row, const QString &bench, const QString &note,
                  QString *error) override;
    std::optional<SharedRowState> state(const QString &job, const QString &row, HeldRow *holder,
                                        QString *error) override;
    std::optional<QList<HeldRow>> held(const QString &job, QString *error) override;
    bool release(const QString &job, const QString &row, QString *error) override;

private:
    // Runs body on a fresh connection, the schema made first; false, with why, when the server
    // could not be reached or a statement failed.
    bool withServer(const std::function<bool(QSqlDatabase &, QString *)> &body, QString *error);
    bool ensureSchema(QSqlDatabase &db, QString *error);

    const ServerAddress address_;
    QString password_;
    QString setupError_;
    std::atomic<bool> schemaReady_{false};
};

} // namespace xiema
