#include <exception>
#include <memory>

#include "MariaDbLibrary.h"
#include "PrintableText.h"
#include "agi/DebuggerTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/SqlScanner.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

// A server that does not answer ends the connection after 5 seconds and a
// statement after 30 (the client library waits once, without retries, for
// each).
const unsigned int kConnectSeconds = 5;
const unsigned int kReadSeconds = 30;

// Closes the connection and ends the client library, whatever way the
// statement ends.
struct Session {
  explicit Session(const MariaDbLibrary& library) : my(library) {}
  ~Session() {
    if (rows != nullptr) my.free_result(rows);
    if (connection != nullptr) my.close(connection);
    my.server_end();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const MariaDbLibrary& my;
  MYSQL* connection = nullptr;
  MYSQL_RES* rows = nullptr;
};

// Sets the character set and the quoting SqlScanner reads MySQL statements
// with.
void pinQuoting(const MariaDbLibrary& my, MYSQL* connection, const char* alias) {
  if (my.query(connection, SqlScanner::kMySqlCharacterSetStatement) != 0 ||
      my.query(connection, SqlScanner::kMySqlQuotingStatement) != 0) {
    throw OrvaneAgiException(403, "Failure on connection data source: %s; %s", alias, my.error(connection));
  }
}

}  // namespace

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::executeQueryMySQL(const char* sql) {
  if (sql == nullptr) return nullptr;
  std::unique_ptr<OrvaneAgiDataSourceResult> result;
  try {
    // A client library that cannot be loaded fails as its first call does.
    const MariaDbLibrary* my = MariaDbLibrary::get();
    if (my == nullptr) return nullptr;
    Session session(*my);
    session.connection = my->init(nullptr);
    if (session.connection == nullptr) return nullptr;
    my->options(session.connection, MYSQL_SET_CHARSET_NAME, SqlScanner::kMySqlCharacterSet);
    my->options(session.connection, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectSeconds);
    my->options(session.connection, MYSQL_OPT_READ_TIMEOUT, &kReadSeconds);
    if (my->real_connect(session.connection, hostname_.get(), username_.get(), password_.get(), database_.get(),
                         static_cast<unsigned int>(port_), nullptr,
                         CLIENT_MULTI_STATEMENTS) == nullptr) {
      throw OrvaneAgiException(403, "Failure on connection data source: %s; %s",
                               printableText(alias_.get()), my->error(session.connection));
    }
    pinQuoting(*my, session.connection, printableText(alias_.get()));
    if (my->query(session.connection, sql) != 0) {
      throw OrvaneAgiException(404, "Failure on execute query: %s in %s",
                               my->error(session.connection), printableText(alias_.get()));
    }
    session.rows = my->store_result(session.connection);
    if (session.rows == nullptr) throw OrvaneAgiException(404, "No result to query: %s", sql);

    result.reset(new OrvaneAgiDataSourceResult());
    unsigned int columns = my->num_fields(session.rows);
    MYSQL_FIELD* fields = my->fetch_fields(session.rows);
    for (unsigned int column = 0; column < columns; ++column) {
      result->setResultField(fields[column].name);
    }
    MYSQL_ROW row = my->fetch_row(session.rows);
    if (row == nullptr) throw OrvaneAgiException(404, "Result is empty");
    const unsigned long* lengths = my->fetch_lengths(session.rows);
    for (unsigned int column = 0; column < columns; ++column) {
      // An SQL NULL stores nothing: the name stays listed without a value.
      // A value is stored whole, a NUL byte in it too.
      if (row[column] != nullptr) {
        result->setResultFieldValue(fields[column].name, std::string(row[column], lengths[column]));
      }
    }
  } catch (const std::exception& exception) {
    DebuggerTools::notice("Exception when execute query in MySQL: %s", exception.what());
    return nullptr;
  }
  return result.release();
}
