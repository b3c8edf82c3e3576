#ifndef ORVANE_TESTS_DBSERVERS_H
#define ORVANE_TESTS_DBSERVERS_H

#include <string>

// Connection settings of the throwaway database servers that the CTest
// fixture "db_servers" starts (tests db_servers_start / db_servers_stop,
// script tests/support/db-servers.sh): a PostgreSQL and a MariaDB server on
// free loopback ports, each with a password user and an empty test
// database. A test that uses them needs the test property
//   FIXTURES_REQUIRED db_servers
// (orvane_add_test_suite(... PROPERTIES FIXTURES_REQUIRED db_servers)).
//
// The settings file lies in the build tree (DbServers::settingsPath()); a
// test that runs a program of the suite as a child process reads the
// settings here and hands them on, for example in a template it writes.
struct DbServerSettings {
  std::string host;      // numeric loopback address
  int port = 0;
  std::string user;
  std::string password;  // holds a blank on purpose
  std::string database;
};

class DbServers {
 public:
  static std::string settingsPath();
  // Whether the fixture's settings file is there.
  static bool available();
  // Throw std::runtime_error when the settings are missing.
  static DbServerSettings postgresql();
  static DbServerSettings mysql();
  // The same servers where sessions start with the other quoting of texts:
  // PostgreSQL with standard_conforming_strings off (a database of its
  // own), MariaDB with NO_BACKSLASH_ESCAPES (a user of its own).
  static DbServerSettings postgresqlOtherQuoting();
  static DbServerSettings mysqlOtherQuoting();
  // Sessions whose defaults the suite's drivers must set back: a PostgreSQL
  // role with client_encoding SJIS, backslash_quote on and
  // standard_conforming_strings off; MariaDB users whose sessions start
  // with NO_BACKSLASH_ESCAPES, ANSI_QUOTES and "SET NAMES gbk" or
  // "SET NAMES latin1" (run by the server's init_connect, which leaves
  // every other user's sessions alone).
  static DbServerSettings postgresqlSjisSession();
  static DbServerSettings mysqlGbkSession();
  static DbServerSettings mysqlLatin1Session();
  // A PgBouncer in front of the standard_conforming_strings off database
  // that drops the client's "options" startup parameter.
  static DbServerSettings postgresqlBehindPooler();
  // PgBouncers with their default settings (they refuse the "options"
  // startup parameter) in front of the same database, in session and in
  // transaction pooling.
  static DbServerSettings postgresqlBehindSessionPooler();
  static DbServerSettings postgresqlBehindTransactionPooler();

 private:
  static DbServerSettings read(const std::string& prefix);
};

#endif
