#include <exception>
#include <memory>
#include <string>

#include "PrintableText.h"
#include "PostgresLibrary.h"
#include "StatementDeadline.h"
#include "agi/DebuggerTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/SqlScanner.h"
#include "agi/StringTools.h"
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
typedef std::unique_ptr<PGresult, ResultDeleter> Result;

// libpq's message of the connection's last failure, on one line.
std::string lastError(const PostgresLibrary& pq, const PGconn* connection) {
  return StringTools::oneLine(connection != nullptr ? pq.errorMessage(connection) : "out of memory");
}

// Asks the server, over a connection of its own, to stop the statement the
// session runs. It owns the cancel request, since it may outlive the
// session.
std::function<void()> cancelAtServer(const PostgresLibrary* pq, PGconn* connection) {
  std::shared_ptr<PGcancel> request(pq->getCancel(connection), [pq](PGcancel* cancel) {
    if (cancel != nullptr) pq->freeCancel(cancel);
  });
  return [pq, request] {
    char error[256];
    if (request != nullptr) pq->cancel(request.get(), error, sizeof(error));
  };
}

}  // namespace

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::executeQueryPostgreSQL(const char* sql) {
  if (sql == nullptr) return nullptr;
  std::unique_ptr<OrvaneAgiDataSourceResult> result;
  try {
    // Keys and values are handed over separately, so no value (a password
    // with a blank, a quote or "=") can add options of its own. The host
    // is a numeric address: no name lookup. No "options": a pooler with its
    // default settings refuses them. A server or network that is gone is
    // found by the keep-alive probes and the 30 seconds that sent data may
    // stay unacknowledged.
    std::string port = std::to_string(port_);
    const char* keys[] = {"dbname", "user", "password", "hostaddr", "port", "connect_timeout",
                          "client_encoding", "keepalives", "keepalives_idle",
                          "keepalives_interval", "keepalives_count", "tcp_user_timeout", nullptr};
    const char* values[] = {database_.str().c_str(),
                            username_.str().c_str(),
                            password_.str().c_str(),
                            hostname_.str().c_str(),
                            port.c_str(),
                            "5",
                            SqlScanner::kPostgreSqlClientEncoding,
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
      if (pq == nullptr || hostname_.empty()) {
        throw OrvaneAgiException(403, "Failure on connection data source: %s", printableText(alias_.get()));
      }
      throw OrvaneAgiException(403, "Failure on connection data source: %s; %s", printableText(alias_.get()),
                               lastError(*pq, connection.get()).c_str());
    }
    const auto reported = [pq, &connection](const char* name) {
      return pq->parameterStatus(connection.get(), name);
    };

    // The session's settings and the statement end by the deadline the
    // program keeps itself, whatever the server or a pooler does.
    Result rows(nullptr, ResultDeleter{pq});
    bool passed = false;
    std::string fault;
    {
      StatementDeadline deadline(pq->socket(connection.get()), cancelAtServer(pq, connection.get()));
      const std::string settings = SqlScanner::postgreSqlSessionSettings(reported);
      if (!settings.empty()) {
        Result set(pq->exec(connection.get(), settings.c_str()), ResultDeleter{pq});
        if (pq->resultStatus(set.get()) != PGRES_COMMAND_OK) fault = lastError(*pq, connection.get());
      }
      // The session must report what was set: a statement runs only where
      // its texts read as the scanner reads them.
      if (fault.empty()) fault = SqlScanner::postgreSqlSessionFault(reported);
      if (fault.empty()) rows.reset(pq->exec(connection.get(), sql));
      passed = deadline.passed();
    }
    if (passed) {
      throw OrvaneAgiException(404, "Failure on execute query: %s in %s", StatementDeadline::kReason,
                               printableText(alias_.get()));
    }
    if (!fault.empty()) {
      throw OrvaneAgiException(403, "Failure on connection data source: %s; %s", printableText(alias_.get()),
                               fault.c_str());
    }
    if (pq->resultStatus(rows.get()) != PGRES_TUPLES_OK) {
      const std::string error = rows ? StringTools::oneLine(pq->resultErrorMessage(rows.get()))
                                     : lastError(*pq, connection.get());
      throw OrvaneAgiException(404, "Failure on execute query: %s in %s", error.c_str(),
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
