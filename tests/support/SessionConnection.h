/*
 * Holds one open connection to either PostgreSQL through libpq or MySQL/MariaDB through its client
 * library, chosen once by the constructor's flag, and only the matching handle is ever set. The
 * constructor connects and applies SqlScanner's session settings. On any failure it stores the
 * message in error_ and drops the handle, so connected() is false and each later run() returns
 * false. Each run() clears the previous error and rows, then passes the text to that backend's
 * runner, which fills rows as text and records the server's message on failure.
 */
#ifndef ORVANE_TESTS_SESSIONCONNECTION_H
#define ORVANE_TESTS_SESSIONCONNECTION_H

#include <libpq-fe.h>
#include <mysql.h>

#include <memory>
#include <string>
#include <vector>

#include "DbServers.h"
#include "agi/SqlScanner.h"

// One connection to a throwaway server, set up as the suite's drivers set
// up theirs (PostgreSQL's client encoding and reading of texts; MySQL's
// character set, its pinning statements and multi-statement texts), that
// runs many statements in turn: a sweep of statements judged by the server
// pays one connection, not one per statement. A test that uses it links
// PkgConfig::LIBPQ and PkgConfig::MARIADB.
class SessionConnection {
 public:
  typedef std::vector<std::vector<std::string>> Rows;

  SessionConnection(bool postgresql, const DbServerSettings& settings) : postgresql_(postgresql) {
    const std::string port = std::to_string(settings.port);
    if (postgresql_) {
      const char* const keywords[] = {"dbname", "user", "password", "hostaddr", "port", "connect_timeout",
                                      "client_encoding", nullptr};
      const char* const values[] = {settings.database.c_str(), settings.user.c_str(), settings.password.c_str(),
                                    settings.host.c_str(), port.c_str(), "30",
                                    SqlScanner::kPostgreSqlClientEncoding, nullptr};
      // The last argument 0 keeps libpq from reading the dbname value as a connection string, so
      // each value is taken as given.
      pg_.reset(PQconnectdbParams(keywords, values, 0));
      if (pg_ == nullptr || PQstatus(pg_.get()) != CONNECTION_OK) {
        error_ = pg_ == nullptr ? "no connection" : PQerrorMessage(pg_.get());
        pg_.reset();
        return;
      }
      // SqlScanner reads the parameters the server reported through this lambda. Its settings text
      // is run when it is not empty, and the fault check comes after that run. The connection
      // fails if the run fails or if a fault remains.
      const auto reported = [this](const char* name) { return PQparameterStatus(pg_.get(), name); };
      const std::string set = SqlScanner::postgreSqlSessionSettings(reported);
      if ((!set.empty() && !run(set)) || !SqlScanner::postgreSqlSessionFault(reported).empty()) {
        // A failed run has already stored the server's message, which is kept; otherwise the fault
        // text becomes the error.
        if (error_.empty()) error_ = SqlScanner::postgreSqlSessionFault(reported);
        pg_.reset();
      }
      return;
    }
    my_.reset(mysql_init(nullptr));
    if (my_ == nullptr) {
      error_ = "no handle";
      return;
    }
    const unsigned int connectSeconds = 30;
    mysql_options(my_.get(), MYSQL_SET_CHARSET_NAME, SqlScanner::kMySqlCharacterSet);
    mysql_options(my_.get(), MYSQL_OPT_CONNECT_TIMEOUT, &connectSeconds);
    // CLIENT_MULTI_STATEMENTS lets one text hold several statements, which runMySQL drains. The
    // two pinning statements run on the fresh connection, and if either fails its own message is
    // kept.
    if (mysql_real_connect(my_.get(), settings.host.c_str(), settings.user.c_str(), settings.password.c_str(),
                           settings.database.c_str(), static_cast<unsigned int>(settings.port), nullptr,
                           CLIENT_MULTI_STATEMENTS) == nullptr ||
        !run(SqlScanner::kMySqlCharacterSetStatement) || !run(SqlScanner::kMySqlQuotingStatement)) {
      if (error_.empty()) error_ = mysql_error(my_.get());
      my_.reset();
    }
  }

  bool connected() const { return pg_ != nullptr || my_ != nullptr; }
  // The failure of the connection or of the last statement.
  const std::string& error() const { return error_; }

  // Runs the text (on MySQL every statement it holds, the later results
  // drained): whether all of it succeeded, and the rows of its first result
  // (each value as text, NULL as "<NULL>").
  bool run(const std::string& sql, Rows* rows = nullptr) {
    // Clearing first makes error() describe only this call.
    error_.clear();
    if (rows != nullptr) rows->clear();
    return postgresql_ ? runPostgreSQL(sql, rows) : runMySQL(sql, rows);
  }

 private:
  struct PgCloser {
    void operator()(PGconn* connection) const { PQfinish(connection); }
  };
  struct PgResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
  };
  struct MyCloser {
    void operator()(MYSQL* handle) const { mysql_close(handle); }
  };
  struct MyResultFreer {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
  };

  bool runPostgreSQL(const std::string& sql, Rows* rows) {
    if (pg_ == nullptr) return false;
    // An empty text yields PGRES_EMPTY_QUERY, which this check treats as a failure.
    std::unique_ptr<PGresult, PgResultClearer> result(PQexec(pg_.get(), sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      error_ = PQerrorMessage(pg_.get());
      return false;
    }
    // Values are copied by their reported length, so a row holding 1 and NULL becomes {"1",
    // "<NULL>"}.
    for (int row = 0; rows != nullptr && row < PQntuples(result.get()); ++row) {
      rows->emplace_back();
      for (int column = 0; column < PQnfields(result.get()); ++column) {
        rows->back().push_back(PQgetisnull(result.get(), row, column)
                                   ? "<NULL>"
                                   : std::string(PQgetvalue(result.get(), row, column),
                                                 static_cast<size_t>(PQgetlength(result.get(), row, column))));
      }
    }
    return true;
  }

  bool runMySQL(const std::string& sql, Rows* rows) {
    if (my_ == nullptr) return false;
    bool succeeded = mysql_real_query(my_.get(), sql.data(), static_cast<unsigned long>(sql.size())) == 0;
    for (bool first = true; succeeded; first = false) {
      std::unique_ptr<MYSQL_RES, MyResultFreer> result(mysql_store_result(my_.get()));
      // A missing result with a field count of 0 and no error is a statement without rows, such as
      // an INSERT; anything else is a failed store.
      if (result == nullptr && (mysql_field_count(my_.get()) != 0 || mysql_errno(my_.get()) != 0)) {
        succeeded = false;
        break;
      }
      const unsigned int columns = result != nullptr ? mysql_num_fields(result.get()) : 0;
      // Rows of later results are still fetched and discarded so the connection can move on to the
      // next result.
      while (MYSQL_ROW values = result != nullptr ? mysql_fetch_row(result.get()) : nullptr) {
        if (!first || rows == nullptr) continue;
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        rows->emplace_back();
        for (unsigned int column = 0; column < columns; ++column) {
          rows->back().push_back(values[column] == nullptr ? "<NULL>" : std::string(values[column], lengths[column]));
        }
      }
      // mysql_next_result gives 0 when another result follows, -1 when none is left (success), and
      // a positive value when a later statement failed. For "INSERT ...; SELECT 1" the INSERT's
      // rowless result is passed over, and the SELECT's row is not kept because it is not the
      // first result.
      const int more = mysql_next_result(my_.get());
      if (more < 0) break;
      succeeded = more == 0;
    }
    if (!succeeded) error_ = mysql_error(my_.get());
    return succeeded;
  }

  const bool postgresql_;
  std::string error_;
  std::unique_ptr<PGconn, PgCloser> pg_;
  std::unique_ptr<MYSQL, MyCloser> my_;
};

#endif
