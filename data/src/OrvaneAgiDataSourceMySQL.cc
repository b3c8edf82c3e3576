#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "MariaDbLibrary.h"
#include "PrintableText.h"
#include "StatementDeadline.h"
#include "agi/DebuggerTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/SqlScanner.h"
#include "agi/StringTools.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

// A server that does not answer ends the connection after 5 seconds (the
// client library waits once, without retries). A read of a statement's
// reply waits at most 30; the statement's deadline bounds the whole of it.
const unsigned int kConnectSeconds = 5;
const unsigned int kReadSeconds = 30;

// How long the statement's cancel (KILL QUERY over a connection of its own)
// may take to connect and for each read and write.
const unsigned int kCancelSeconds = 1;

// The client library's message of the connection's last failure, on one
// line.
std::string lastError(const MariaDbLibrary& my, MYSQL* connection) {
  return StringTools::oneLine(my.error(connection));
}

// Closes the connection and ends the client library, whatever way the
// statement ends. A cancel that may still run keeps the library.
struct Session {
  explicit Session(const MariaDbLibrary& library) : my(library) {}
  ~Session() {
    if (rows != nullptr) my.free_result(rows);
    if (connection != nullptr) my.close(connection);
    if (!cancelled) my.server_end();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const MariaDbLibrary& my;
  MYSQL* connection = nullptr;
  MYSQL_RES* rows = nullptr;
  bool cancelled = false;
};

// Stops the statement of the server's thread `thread` with KILL QUERY over a
// connection of its own. It owns what it uses, since it may outlive the
// session.
std::function<void()> cancelAtServer(const MariaDbLibrary* my, const char* host, const char* user,
                                     const char* password, unsigned int port, unsigned long thread) {
  const std::string statement = "KILL QUERY " + std::to_string(thread);
  const auto copy = [](const char* text) { return std::string(text != nullptr ? text : ""); };
  return [my, host = copy(host), user = copy(user), password = copy(password), port, statement] {
    MYSQL* killer = my->init(nullptr);
    if (killer == nullptr) return;
    my->options(killer, MYSQL_OPT_CONNECT_TIMEOUT, &kCancelSeconds);
    my->options(killer, MYSQL_OPT_READ_TIMEOUT, &kCancelSeconds);
    my->options(killer, MYSQL_OPT_WRITE_TIMEOUT, &kCancelSeconds);
    if (my->real_connect(killer, host.empty() ? nullptr : host.c_str(), user.c_str(), password.c_str(), nullptr,
                         port, nullptr, 0) != nullptr) {
      my->query(killer, statement.c_str());
    }
    my->close(killer);
  };
}

// Reads the results of the statements after the first of a text to the
// end, row by row without keeping them: whether the server ran every one.
// The server runs them one after another and stops at the first it
// refuses, whose error the connection then holds.
bool readLaterResults(const MariaDbLibrary& my, MYSQL* connection) {
  int next;
  while ((next = my.next_result(connection)) == 0) {
    MYSQL_RES* later = my.use_result(connection);
    if (later == nullptr) {
      if (my.errnum(connection) != 0) return false;
      continue;
    }
    while (my.fetch_row(later) != nullptr) {
    }
    const bool whole = my.errnum(connection) == 0;
    my.free_result(later);
    if (!whole) return false;
  }
  return next < 0;
}

// Sets the character set and the quoting SqlScanner reads MySQL statements
// with: whether both statements succeeded.
bool pinQuoting(const MariaDbLibrary& my, MYSQL* connection) {
  return my.query(connection, SqlScanner::kMySqlCharacterSetStatement) == 0 &&
         my.query(connection, SqlScanner::kMySqlQuotingStatement) == 0;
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
                               printableText(alias_.get()), lastError(*my, session.connection).c_str());
    }
    // The session's settings, every statement of the text and their rows
    // end by the deadline the program keeps itself, whatever the server
    // does.
    enum { kNone, kSettings, kStatement } failure = kNone;
    {
      StatementDeadline deadline(
          my->get_socket(session.connection),
          cancelAtServer(my, hostname_.get(), username_.get(), password_.get(), static_cast<unsigned int>(port_),
                         my->thread_id(session.connection)));
      if (!pinQuoting(*my, session.connection)) {
        failure = kSettings;
      } else if (my->query(session.connection, sql) != 0) {
        failure = kStatement;
      } else {
        // The first result set is the statement's; the text's later
        // statements are waited for, and one the server refused fails it.
        session.rows = my->store_result(session.connection);
        if ((session.rows == nullptr && my->errnum(session.connection) != 0) ||
            !readLaterResults(*my, session.connection)) {
          failure = kStatement;
        }
      }
      session.cancelled = deadline.passed();
    }
    if (session.cancelled) {
      throw OrvaneAgiException(404, "Failure on execute query: %s in %s", StatementDeadline::kReason,
                               printableText(alias_.get()));
    }
    if (failure == kSettings) {
      throw OrvaneAgiException(403, "Failure on connection data source: %s; %s", printableText(alias_.get()),
                               lastError(*my, session.connection).c_str());
    }
    if (failure == kStatement) {
      throw OrvaneAgiException(404, "Failure on execute query: %s in %s",
                               lastError(*my, session.connection).c_str(), printableText(alias_.get()));
    }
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
