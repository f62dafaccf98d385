#include "bench_postgres.h"

namespace xiema {

bool StartBenchServer(test::PostgresServer &server, QTextStream &out)
{
    if (!test::PostgresServer::available()) {
        out << test::PostgresServer::absence() << "\n";
        return false;
    }
    QString error;
    if (!server.start(&error)) {
        out << "PostgreSQL: " << error << "\n";
        return false;
    }
    return true;
}

std::shared_ptr<PgSharedJobStore> BenchStore(const test::PostgresServer &server)
{
    auto address = ParseServerUrl(server.url());
    address->passwordFile = server.passwordFile();
    return std::make_shared<PgSharedJobStore>(*address);
}

} // namespace xiema
