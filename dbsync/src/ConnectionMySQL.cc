#include <mysql.h>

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

// A server that does not answer ends the connection after 5 seconds. Its
// statements have no time limit: long copies are the tool's job.
const unsigned int kConnectSeconds = 5;

// Ends the client library when the statement is done, whatever way.
struct LibraryEnd {
  ~LibraryEnd() { mysql_server_end(); }
};
struct HandleCloser {
  void operator()(MYSQL* handle) const { mysql_close(handle); }
};
struct ResultFreer {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
typedef std::unique_ptr<MYSQL_RES, ResultFreer> Result;

const char* printable(const char* text) { return text != nullptr ? text : ""; }

// The client library's message of the handle's last failure, on one line.
std::string lastError(MYSQL* handle) { return StringTools::oneLine(mysql_error(handle)); }

[[noreturn]] void throwQueryFailure(MYSQL* handle, const char* alias) {
  throw OrvaneDbSyncException(404, "Failure on execute query: %s in %s", lastError(handle).c_str(), alias);
}

// A statement without a result set has no fields and leaves no error; a
// missing result with fields, or one the connection lost while its rows
// were read (the field count then reads 0), is a failure.
Result storeResult(MYSQL* handle, const char* alias) {
  Result result(mysql_store_result(handle));
  if (result == nullptr && (mysql_field_count(handle) != 0 || mysql_errno(handle) != 0)) {
    throwQueryFailure(handle, alias);
  }
  return result;
}

// Sets the character set and the quoting SqlScanner reads MySQL statements
// with.
void pinQuoting(MYSQL* handle, const char* alias) {
  if (mysql_query(handle, SqlScanner::kMySqlCharacterSetStatement) != 0 ||
      mysql_query(handle, SqlScanner::kMySqlQuotingStatement) != 0) {
    throw OrvaneDbSyncException(OrvaneDbSyncException::kConnectionFailure,
                                "Failure on connection data source: %s; %s", alias, lastError(handle).c_str());
  }
}

}  // namespace

bool Connection::executeQueryMySQL(const Database& database, const std::string& sql,
                                   DataSet& dataSet, bool& unreachable) {
  LibraryEnd libraryEnd;
  std::unique_ptr<MYSQL, HandleCloser> handle(mysql_init(nullptr));
  if (handle == nullptr) return false;
  try {
    const char* alias = printable(database.getAlias());
    mysql_options(handle.get(), MYSQL_SET_CHARSET_NAME, SqlScanner::kMySqlCharacterSet);
    mysql_options(handle.get(), MYSQL_OPT_CONNECT_TIMEOUT, &kConnectSeconds);
    if (mysql_real_connect(handle.get(), database.getHost(), database.getUsername(),
                           database.getPassword(), database.getDatabase(),
                           static_cast<unsigned int>(database.getPort()), nullptr,
                           CLIENT_MULTI_STATEMENTS) == nullptr) {
      throw OrvaneDbSyncException(OrvaneDbSyncException::kConnectionFailure,
                                  "Failure on connection data source: %s; %s", alias,
                                  lastError(handle.get()).c_str());
    }
    TcpKeepAlive::enable(static_cast<int>(mysql_get_socket(handle.get())));
    pinQuoting(handle.get(), alias);
    if (mysql_real_query(handle.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
      throwQueryFailure(handle.get(), alias);
    }
    Result result = storeResult(handle.get(), alias);
    if (result != nullptr) {
      const unsigned int columns = mysql_num_fields(result.get());
      const MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
      for (unsigned int column = 0; column < columns; ++column) {
        dataSet.getHeader().append(fields[column].name);
      }
      while (MYSQL_ROW values = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        std::unique_ptr<DataSetRow> row(new DataSetRow());
        for (unsigned int column = 0; column < columns; ++column) {
          if (values[column] == nullptr) {
            row->appendNull();
          } else {
            row->append(std::string(values[column], lengths[column]));
          }
        }
        dataSet.appendRow(std::move(row));
      }
      // The row fetch ends at the last row or at an error.
      if (mysql_errno(handle.get()) != 0) throwQueryFailure(handle.get(), alias);
    }
    // Later statements of a multi-statement text: their results are
    // drained, and a failure among them fails the whole text.
    int more;
    while ((more = mysql_next_result(handle.get())) == 0) storeResult(handle.get(), alias);
    if (more > 0) throwQueryFailure(handle.get(), alias);
  } catch (const OrvaneDbSyncException& failure) {
    std::fprintf(stderr, "Exception when execute query in MySQL: %s", failure.what());
    unreachable = failure.getCode() == OrvaneDbSyncException::kConnectionFailure;
    return false;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Unknown type exception when execute query in MySQL: %s", failure.what());
    return false;
  }
  return true;
}
