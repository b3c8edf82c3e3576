#include <mysql.h>

#include <exception>
#include <memory>

#include "OwnedText.h"
#include "agi/DebuggerTools.h"
#include "agi/OrvaneAgiException.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

// Closes the connection and ends the client library, whatever way the
// statement ends.
struct Session {
  MYSQL* connection = nullptr;
  MYSQL_RES* rows = nullptr;
  ~Session() {
    if (rows != nullptr) mysql_free_result(rows);
    if (connection != nullptr) mysql_close(connection);
    mysql_server_end();
  }
};

}  // namespace

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::executeQueryMySQL(const char* sql) {
  if (sql == nullptr) return nullptr;
  std::unique_ptr<OrvaneAgiDataSourceResult> result;
  try {
    Session session;
    session.connection = mysql_init(nullptr);
    if (session.connection == nullptr) return nullptr;
    if (mysql_real_connect(session.connection, hostname_, username_, password_, database_,
                           static_cast<unsigned int>(port_), nullptr,
                           CLIENT_MULTI_STATEMENTS) == nullptr) {
      throw OrvaneAgiException(403, "Failure on connection data source: %s; %s",
                               printableText(alias_), mysql_error(session.connection));
    }
    if (mysql_query(session.connection, sql) != 0) {
      throw OrvaneAgiException(404, "Failure on execute query: %s in %s",
                               mysql_error(session.connection), printableText(alias_));
    }
    session.rows = mysql_store_result(session.connection);
    if (session.rows == nullptr) throw OrvaneAgiException(404, "No result to query: %s", sql);

    result.reset(new OrvaneAgiDataSourceResult());
    unsigned int columns = mysql_num_fields(session.rows);
    MYSQL_FIELD* fields = mysql_fetch_fields(session.rows);
    for (unsigned int column = 0; column < columns; ++column) {
      result->setResultField(fields[column].name);
    }
    MYSQL_ROW row = mysql_fetch_row(session.rows);
    if (row == nullptr) throw OrvaneAgiException(404, "Result is empty");
    for (unsigned int column = 0; column < columns; ++column) {
      // An SQL NULL stores nothing: the name stays listed without a value.
      if (row[column] != nullptr) result->setResultFieldValue(fields[column].name, row[column]);
    }
  } catch (const std::exception& exception) {
    DebuggerTools::notice("Exception when execute query in MySQL: %s", exception.what());
    return nullptr;
  }
  return result.release();
}
