#pragma once
// Shared fleet jobs on the PostgreSQL server: one table of claimed rows (held by a bench, or done),
// a row claimed by a single INSERT that only one bench can win, and one of the jobs' profiles.
// Every call runs on the bench's one connection (ServerSession), so lanes on their own threads
// may call at once.
#include "shared_store/server_address.h"
#include "shared_store/server_session.h"
#include "shared_store/shared_job.h"

#include <memory>

namespace xiema {

class PgSharedJobStore : public SharedJobStore {
public:
    // Reads the password file, if the address names one; setupError() then says why it could not.
    explicit PgSharedJobStore(ServerAddress address);
    QString setupError() const { return setupError_; }
    // Connections opened to the server so far.
    int connectionsOpened() const { return session_ ? session_->connectionsOpened() : 0; }

    QString where() const override;
    using SharedJobStore::claim;
    ClaimAnswer claim(const QString &job, const QString &row, const QString &bench, const QString &note,
                      HeldRow *holder, QString *error) override;
    ClaimAnswer reclaim(const QString &job, const QString &row, const QString &bench, const QString &note,
                        HeldRow *holder, QString *error) override;
    bool finish(const QString &job, const QString &row, const QString &bench, bool done, QString *error) override;
    bool keepHeld(const QString &job, const QString &row, const QString &bench, const QString &note,
                  QString *error) override;
    std::optional<SharedRowState> state(const QString &job, const QString &row, HeldRow *holder,
                                        QString *error) override;
    std::optional<QList<HeldRow>> held(const QString &job, QString *error) override;
    std::optional<QList<SharedRow>> rows(const QString &job, const QDateTime &since, QString *error) override;
    std::optional<QList<BenchDone>> doneByBench(const QString &job, QString *error) override;
    bool release(const QString &job, const QString &row, QString *error) override;
    std::optional<QString> adoptProfile(const QString &job, const QString &profile, const QString &bench,
                                        QString *error) override;

private:
    // Runs body on the bench's connection; false, with why, when the server could not be reached
    // or a statement failed.
    bool withServer(const ServerSession::Body &body, QString *error);
    // The statement run on link; why (naming the server) when it failed.
    Result<QSqlQuery *, QString> exec(ServerLink &link, const QString &sql, const QVariantList &values) const;
    // An insert-or-read statement run until it sees its row (at most three times), the query on
    // that row; why when it failed, nullptr when no row was seen.
    Result<QSqlQuery *, QString> execSeen(ServerLink &link, const QString &sql, const QVariantList &values) const;

    const ServerAddress address_;
    QString setupError_;
    std::unique_ptr<ServerSession> session_;
};

} // namespace xiema
