#include <libpq-fe.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "agi/SqlScanner.h"
#include "agi/StringTools.h"
#include "dbsync/Connection.h"
#include "dbsync/DataSet.h"
#include "dbsync/Database.h"
#include "dbsync/OrvaneDbSyncException.h"
#include "dbsync/TcpKeepAlive.h"

namespace {

struct ConnectionCloser {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ResultClearer {
  void operator()(PGresult* result) const { PQclear(result); }
};

const char* printable(const char* text) { return text != nullptr ? text : ""; }

// libpq's message of the connection's last failure, on one line.
std::string lastError(const PGconn* connection) {
  return StringTools::oneLine(connection != nullptr ? PQerrorMessage(connection) : "out of memory");
}

}  // namespace

bool Connection::executeQueryPostgreSQL(const Database& database, const std::string& sql,
                                        DataSet& dataSet, bool& unreachable) {
  try {
    const char* alias = printable(database.getAlias());
    // The host is a numeric address: without one libpq would fall back to
    // its default socket, another server than the one configured.
    if (database.getHost() == nullptr || database.getHost()[0] == '\0') {
      throw OrvaneDbSyncException(403, "Failure on connection data source: %s", alias);
    }
    // Each value stays one value whatever it holds; the password goes to
    // libpq only. No "options": a pooler with its default settings refuses
    // them; the session's reading of texts is set once connected.
    const std::string port = std::to_string(database.getPort());
    const char* const keywords[] = {"dbname", "user",  "password",        "hostaddr",
                                    "port",   "connect_timeout", "client_encoding", nullptr};
    const char* const values[] = {printable(database.getDatabase()),
                                  printable(database.getUsername()),
                                  printable(database.getPassword()),
                                  database.getHost(),
                                  port.c_str(),
                                  "5",
                                  SqlScanner::kPostgreSqlClientEncoding,
                                  nullptr};
    std::unique_ptr<PGconn, ConnectionCloser> connection(PQconnectdbParams(keywords, values, 0));
    if (connection == nullptr || PQstatus(connection.get()) != CONNECTION_OK) {
      throw OrvaneDbSyncException(403, "Failure on connection data source: %s; %s", alias,
                                  lastError(connection.get()).c_str());
    }
    TcpKeepAlive::enable(PQsocket(connection.get()));
    const auto reported = [&connection](const char* name) { return PQparameterStatus(connection.get(), name); };
    const std::string settings = SqlScanner::postgreSqlSessionSettings(reported);
    if (!settings.empty()) {
      std::unique_ptr<PGresult, ResultClearer> set(PQexec(connection.get(), settings.c_str()));
      if (PQresultStatus(set.get()) != PGRES_COMMAND_OK) {
        throw OrvaneDbSyncException(403, "Failure on connection data source: %s; %s", alias,
                                    lastError(connection.get()).c_str());
      }
    }
    // The session must report what was set: a statement runs only where its
    // texts read as the scanner reads them.
    const std::string fault = SqlScanner::postgreSqlSessionFault(reported);
    if (!fault.empty()) {
      throw OrvaneDbSyncException(403, "Failure on connection data source: %s; %s", alias, fault.c_str());
    }
    std::unique_ptr<PGresult, ResultClearer> result(PQexec(connection.get(), sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    // INSERT, UPDATE and DELETE answer "command ok": a success without rows.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      throw OrvaneDbSyncException(404, "Failure on execute query: %s in %s", lastError(connection.get()).c_str(),
                                  alias);
    }
    const int columns = PQnfields(result.get());
    for (int column = 0; column < columns; ++column) {
      dataSet.getHeader().append(PQfname(result.get(), column));
    }
    const int rows = PQntuples(result.get());
    for (int index = 0; index < rows; ++index) {
      std::unique_ptr<DataSetRow> row(new DataSetRow());
      for (int column = 0; column < columns; ++column) {
        if (PQgetisnull(result.get(), index, column)) {
          row->appendNull();
        } else {
          row->append(std::string(PQgetvalue(result.get(), index, column),
                                  static_cast<size_t>(PQgetlength(result.get(), index, column))));
        }
      }
      dataSet.appendRow(std::move(row));
    }
  } catch (const OrvaneDbSyncException& failure) {
    std::fprintf(stderr, "Exception when execute query in PostgreSQL: %s", failure.what());
    unreachable = failure.getCode() == OrvaneDbSyncException::kConnectionFailure;
    return false;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Unknown type exception when execute query in PostgreSQL: %s", failure.what());
    return false;
  }
  return true;
}
