#pragma once
// The PostgreSQL server the shared-job benchmarks start for themselves, and a bench's store on it.
#include "shared_store/pg_shared_job_store.h"
#include "support/postgres_server.h"

#include <QTextStream>
#include <memory>

namespace xiema {

// Starts server; false, with why on out, when PostgreSQL is not installed or would not start.
bool StartBenchServer(test::PostgresServer &server, QTextStream &out);

// A bench's store on the server, logged in as the tests' benches are.
std::shared_ptr<PgSharedJobStore> BenchStore(const test::PostgresServer &server);

} // namespace xiema
