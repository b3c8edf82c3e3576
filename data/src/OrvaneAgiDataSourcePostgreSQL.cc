#include <exception>
#include <memory>
#include <string>

#include "PrintableText.h"
#include "PostgresLibrary.h"
#include "agi/DebuggerTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/SqlScanner.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

struct ConnectionDeleter {
  const PostgresLibrary* pq;
  void operator()(PGconn* connection) const { pq->finish(connection); }
};
struct ResultDeleter {
  const PostgresLibrary* pq;
  void operator()(PGresult* result) const { pq->clear(result); }
};

}  // namespace

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::executeQueryPostgreSQL(const char* sql) {
  if (sql == nullptr) return nullptr;
  std::unique_ptr<OrvaneAgiDataSourceResult> result;
  try {
    // Keys and values are handed over separately, so no value (a password
    // with a blank, a quote or "=") can add options of its own. The host
    // is a numeric address: no name lookup. The server gives up a
    // statement that has run for 30 seconds; a server or network that is
    // gone is found by the keep-alive probes and the 30 seconds that sent
    // data may stay unacknowledged, so the statement then ends after about
    // as long.
    std::string port = std::to_string(port_);
    const std::string options =
        std::string(SqlScanner::kPostgreSqlQuotingOptions) + " -c statement_timeout=30s";
    const char* keys[] = {"dbname", "user", "password", "hostaddr", "port", "connect_timeout",
                          "client_encoding", "options", "keepalives", "keepalives_idle",
                          "keepalives_interval", "keepalives_count", "tcp_user_timeout", nullptr};
    const char* values[] = {database_.str().c_str(),
                            username_.str().c_str(),
                            password_.str().c_str(),
                            hostname_.str().c_str(),
                            port.c_str(),
                            "5",
                            SqlScanner::kPostgreSqlClientEncoding,
                            options.c_str(),
                            "1",
                            "10",
                            "10",
                            "3",
                            "30000",
                            nullptr};
    // A client library that cannot be loaded fails as the connection does.
    const PostgresLibrary* pq = PostgresLibrary::get();
    std::unique_ptr<PGconn, ConnectionDeleter> connection(nullptr, ConnectionDeleter{pq});
    if (pq != nullptr && !hostname_.empty()) {
      connection.reset(pq->connectdbParams(keys, values, 0));
    }
    if (!connection || pq->status(connection.get()) != CONNECTION_OK) {
      throw OrvaneAgiException(403, "Failure on connection data source: %s",
                               printableText(alias_.get()));
    }
    // A pooler may have dropped the options: the session must report them.
    const std::string fault = SqlScanner::postgreSqlSessionFault(
        [pq, &connection](const char* name) { return pq->parameterStatus(connection.get(), name); });
    if (!fault.empty()) {
      throw OrvaneAgiException(403, "Failure on connection data source: %s; %s", printableText(alias_.get()),
                               fault.c_str());
    }

    std::unique_ptr<PGresult, ResultDeleter> rows(pq->exec(connection.get(), sql),
                                                  ResultDeleter{pq});
    if (pq->resultStatus(rows.get()) != PGRES_TUPLES_OK) {
      const char* error =
          rows ? pq->resultErrorMessage(rows.get()) : pq->errorMessage(connection.get());
      throw OrvaneAgiException(404, "Failure on execute query: %s in %s", error,
                               printableText(alias_.get()));
    }

    result.reset(new OrvaneAgiDataSourceResult());
    int columns = pq->nfields(rows.get());
    for (int column = 0; column < columns; ++column) {
      result->setResultField(pq->fname(rows.get(), column));
    }
    if (pq->ntuples(rows.get()) <= 0) throw OrvaneAgiException(404, "Result is empty");
    for (int column = 0; column < columns; ++column) {
      result->setResultFieldValue(pq->fname(rows.get(), column),
                                  pq->getvalue(rows.get(), 0, column));
    }
  } catch (const OrvaneAgiException& exception) {
    DebuggerTools::notice("Exception when execute query in PostgreSQL: %s", exception.what());
    return nullptr;
  } catch (const std::exception& exception) {
    DebuggerTools::notice("Unknown type exception when execute query in PostgreSQL: %s",
                          exception.what());
    return nullptr;
  }
  return result.release();
}
