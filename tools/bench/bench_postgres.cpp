/*
 * Checks that PostgreSQL is installed before starting it, and builds a new job store from a
 * running server's URL at each call, so BenchStore belongs after a successful StartBenchServer.
 */
#include "bench_postgres.h"

namespace xiema {

bool StartBenchServer(test::PostgresServer &server, QTextStream &out)
{
    if (!test::PostgresServer::available()) {
        out << test::PostgresServer::absence() << "\n";
        return false;
    }
    if (const auto started = server.start(); !started) {
        out << "PostgreSQL: " << started.why() << "\n";
        return false;
    }
    return true;
}

std::shared_ptr<PgSharedJobStore> BenchStore(const test::PostgresServer &server)
{
    auto address = ParseServerUrl(server.url());
    // The password goes in as a file's path, set apart from the URL.
    address->passwordFile = server.passwordFile();
    return std::make_shared<PgSharedJobStore>(*address);
}

} // namespace xiema
