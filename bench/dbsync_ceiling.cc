// The ceiling beside the dbsync benchmark: the same copies as the tool
// makes (PostgreSQL to MariaDB and back), but over one connection per
// server, with prepared inserts inside one transaction.
//
//   dbsync_ceiling SETTINGS_FILE
// prints "direction rows seconds" lines.
#include <libpq-fe.h>
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The four columns id, name, amount, ts are held as text. A null column keeps an empty value and
// sets its flag.
struct Row {
  std::string values[4];
  bool isNull[4] = {false, false, false, false};
};

// Each line is split at its first '='. Keys and values are not trimmed, lines without '=' are
// skipped, a later key overwrites an earlier one, and a missing file gives an empty map.
std::map<std::string, std::string> readSettings(const char* path) {
  std::map<std::string, std::string> settings;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    const std::string::size_type equals = line.find('=');
    if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return settings;
}

[[noreturn]] void fail(const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail);
  std::exit(1);
}

// Any status other than rows or command success ends the program. The caller must PQclear the
// result.
PGresult* pgRun(PGconn* pg, const char* sql) {
  PGresult* result = PQexec(pg, sql);
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) fail(sql, PQerrorMessage(pg));
  return result;
}

void myRun(MYSQL* my, const char* sql) {
  if (mysql_query(my, sql) != 0) fail(sql, mysql_error(my));
}

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) fail("usage", "dbsync_ceiling SETTINGS_FILE");
  // s[] inserts an empty string for a missing key. The c_str() pointers below stay valid because
  // std::map nodes never move when other keys are inserted.
  std::map<std::string, std::string> s = readSettings(argv[1]);
  const std::string pgPort = s["pgsql.port"];
  // libpq's hostaddr takes a numeric address, not a host name. Using UTF8 here and utf8mb4 for
  // MariaDB lets text pass between the two servers unchanged.
  const char* const keywords[] = {"dbname", "user", "password", "hostaddr", "port", "client_encoding", nullptr};
  const char* const values[] = {s["pgsql.database"].c_str(), s["pgsql.user"].c_str(),
                                s["pgsql.password"].c_str(), s["pgsql.host"].c_str(),
                                pgPort.c_str(), "UTF8", nullptr};
  PGconn* pg = PQconnectdbParams(keywords, values, 0);
  if (PQstatus(pg) != CONNECTION_OK) fail("PostgreSQL", PQerrorMessage(pg));
  MYSQL* my = mysql_init(nullptr);
  mysql_options(my, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (mysql_real_connect(my, s["mysql.host"].c_str(), s["mysql.user"].c_str(), s["mysql.password"].c_str(),
                         s["mysql.database"].c_str(), static_cast<unsigned>(std::atoi(s["mysql.port"].c_str())),
                         nullptr, 0) == nullptr) {
    fail("MariaDB", mysql_error(my));
  }

  // PostgreSQL to MariaDB.
  auto start = std::chrono::steady_clock::now();
  PGresult* source = pgRun(pg, "SELECT id, name, amount, ts FROM bench_src ORDER BY id");
  // All rows are fetched before the MariaDB transaction starts, and the elapsed time includes this
  // fetch.
  std::vector<Row> rows(static_cast<size_t>(PQntuples(source)));
  for (size_t i = 0; i < rows.size(); ++i) {
    for (int c = 0; c < 4; ++c) {
      rows[i].isNull[c] = PQgetisnull(source, static_cast<int>(i), c) != 0;
      rows[i].values[c] = PQgetvalue(source, static_cast<int>(i), c);
    }
  }
  PQclear(source);
  myRun(my, "START TRANSACTION");
  MYSQL_STMT* insert = mysql_stmt_init(my);
  const char insertSql[] = "INSERT INTO bench_ceiling_mid VALUES (?, ?, ?, ?)";
  // sizeof minus one leaves out the array's terminating '\0'.
  if (mysql_stmt_prepare(insert, insertSql, sizeof(insertSql) - 1) != 0) fail("prepare", mysql_stmt_error(insert));
  for (Row& row : rows) {
    // The binds point into the current row, so they are rebuilt and bound again for every execute.
    MYSQL_BIND bind[4];
    std::memset(bind, 0, sizeof(bind));
    unsigned long lengths[4];
    my_bool nulls[4];
    for (int c = 0; c < 4; ++c) {
      lengths[c] = row.values[c].size();
      nulls[c] = row.isNull[c];
      bind[c].buffer_type = MYSQL_TYPE_STRING;
      bind[c].buffer = &row.values[c][0];
      bind[c].buffer_length = lengths[c];
      bind[c].length = &lengths[c];
      bind[c].is_null = &nulls[c];
    }
    if (mysql_stmt_bind_param(insert, bind) != 0 || mysql_stmt_execute(insert) != 0) {
      fail("insert", mysql_stmt_error(insert));
    }
  }
  mysql_stmt_close(insert);
  myRun(my, "COMMIT");
  std::printf("pg-to-mariadb %zu %.3f\n", rows.size(), seconds(start));

  // MariaDB back to PostgreSQL.
  start = std::chrono::steady_clock::now();
  myRun(my, "SELECT id, name, amount, ts FROM bench_ceiling_mid ORDER BY id");
  MYSQL_RES* result = mysql_store_result(my);
  rows.clear();
  // mysql_store_result has buffered the whole result on the client. The lengths let values be
  // copied exactly instead of stopping at the first '\0'.
  while (MYSQL_ROW values = mysql_fetch_row(result)) {
    const unsigned long* lengths = mysql_fetch_lengths(result);
    Row row;
    for (int c = 0; c < 4; ++c) {
      row.isNull[c] = values[c] == nullptr;
      if (values[c] != nullptr) row.values[c].assign(values[c], lengths[c]);
    }
    rows.push_back(row);
  }
  mysql_free_result(result);
  PQclear(pgRun(pg, "BEGIN"));
  // No parameter types are given, so the server infers them from the table. Every parameter is
  // sent as text.
  PQclear(PQprepare(pg, "insert", "INSERT INTO bench_ceiling_back VALUES ($1, $2, $3, $4)", 4, nullptr));
  for (const Row& row : rows) {
    const char* params[4];
    // A null pointer sends SQL NULL for that column.
    for (int c = 0; c < 4; ++c) params[c] = row.isNull[c] ? nullptr : row.values[c].c_str();
    PGresult* inserted = PQexecPrepared(pg, "insert", 4, params, nullptr, nullptr, 0);
    if (PQresultStatus(inserted) != PGRES_COMMAND_OK) fail("insert", PQerrorMessage(pg));
    PQclear(inserted);
  }
  PQclear(pgRun(pg, "COMMIT"));
  // Prints the direction, the row count and the seconds elapsed since the SELECT.
  std::printf("mariadb-to-pg %zu %.3f\n", rows.size(), seconds(start));

  mysql_close(my);
  PQfinish(pg);
  return 0;
}
