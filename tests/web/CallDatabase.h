#ifndef ORVANE_TESTS_WEB_CALLDATABASE_H
#define ORVANE_TESTS_WEB_CALLDATABASE_H

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DbServers.h"
#include "SessionConnection.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "web/Manager.h"

// The call-information database on a throwaway server: a table of calls
// and the two procedures the web programs call, spGetCallInformation and
// spRecordCallInformation (stored procedures on MariaDB, functions in the
// schema named like the database on PostgreSQL). Calls by unique id:
//   1700000001.10  found 1, ANSWERED, monitor rec-10.wav, audio /rec/force.wav
//   1700000002.20  found 0
//   1700000003.30  found 0, busy (lower case)
//   noid           found 1, no id column value, monitor ../outside.wav
//   norec          found 1, no monitor
//   1797399999.7, its parts 7, 99999.7 and 1797399999, and 5
//                  found 0, no monitor (how the sample procedures answer
//                  for a call they do not hold)
struct CallDatabase {
  const char* driver;  // "mysql" or "pgsql"
  // PostgreSQL only: a PgBouncer with its default settings in "session" or
  // "transaction" pooling in front of the database whose sessions start with
  // standard_conforming_strings off; nullptr for the server itself.
  const char* pooler = nullptr;

  DbServerSettings settings() const {
    if (pooler != nullptr) {
      return std::string(pooler) == "session" ? DbServers::postgresqlBehindSessionPooler()
                                              : DbServers::postgresqlBehindTransactionPooler();
    }
    return std::string(driver) == "pgsql" ? DbServers::postgresql() : DbServers::mysql();
  }

  // The "database" object of a credential file.
  std::string credential() const {
    DbServerSettings s = settings();
    return std::string(R"({"driver":")") + driver + R"(","hostname":")" + s.host +
           R"(","port":)" + std::to_string(s.port) + R"(,"username":")" + s.user +
           R"(","password":")" + s.password + R"(","database":")" + s.database + R"("})";
  }

  void configure(Manager& manager) const {
    DbServerSettings s = settings();
    manager.setDbDriver(driver);
    manager.setDbHostname(s.host.c_str());
    manager.setDbPort(s.port);
    manager.setDbUsername(s.user.c_str());
    manager.setDbSecret(s.password.c_str());
    manager.setDbName(s.database.c_str());
    manager.setSpCallInfo("spGetCallInformation");
    manager.setSpRecordFile("spRecordCallInformation");
  }

  void install() const {
    DbServerSettings s = settings();
    OrvaneAgiDataSource source;
    source.setType("database");
    source.setDriver(driver);
    source.setHostname(s.host.c_str());
    source.setPort(s.port);
    source.setUsername(s.user.c_str());
    source.setPassword(s.password.c_str());
    source.setDatabase(s.database.c_str());
    const std::string table = s.database + ".web_calls";
    const std::string columns =
        "found AS _found, id, calldate, src, dst, duration, disposition, monitor, uniqueid";
    std::vector<std::string> statements;
    if (std::string(driver) == "pgsql") {
      statements = {
          "CREATE SCHEMA IF NOT EXISTS " + s.database,
          "CREATE TABLE IF NOT EXISTS " + table +
              " (uniqueid TEXT, id TEXT, found INT, calldate TEXT, src TEXT, dst TEXT, duration INT,"
              " disposition TEXT, monitor TEXT, audio TEXT)",
          "CREATE OR REPLACE FUNCTION " + s.database +
              ".spGetCallInformation(call_id TEXT) RETURNS TABLE(\"_found\" INT, id TEXT, calldate TEXT,"
              " src TEXT, dst TEXT, duration INT, disposition TEXT, monitor TEXT, uniqueid TEXT) AS $$ SELECT " +
              columns + " FROM " + table + " c WHERE c.uniqueid = call_id $$ LANGUAGE sql",
          "CREATE OR REPLACE FUNCTION " + s.database +
              ".spRecordCallInformation(call_id TEXT) RETURNS TABLE(audio TEXT) AS $$ SELECT audio FROM " +
              table + " c WHERE c.uniqueid = call_id $$ LANGUAGE sql",
      };
    } else {
      statements = {
          "CREATE TABLE IF NOT EXISTS " + table +
              " (uniqueid VARCHAR(64), id VARCHAR(64), found INT, calldate VARCHAR(32), src VARCHAR(32),"
              " dst VARCHAR(32), duration INT, disposition VARCHAR(16), monitor VARCHAR(128), audio VARCHAR(256))",
          "CREATE OR REPLACE PROCEDURE " + s.database +
              ".spGetCallInformation(IN callId VARCHAR(128)) SELECT " + columns + " FROM " + table +
              " WHERE uniqueid = callId",
          "CREATE OR REPLACE PROCEDURE " + s.database +
              ".spRecordCallInformation(IN callId VARCHAR(128)) SELECT audio FROM " + table +
              " WHERE uniqueid = callId",
      };
    }
    statements.push_back("DELETE FROM " + table);
    statements.push_back(
        "INSERT INTO " + table +
        " (uniqueid, id, found, calldate, src, dst, duration, disposition, monitor, audio) VALUES"
        " ('1700000001.10', '1700000001.10', 1, '2026-12-01 10:00:00', '2001', '11987654321', 42,"
        " 'ANSWERED', 'rec-10.wav', '/rec/force.wav'),"
        " ('1700000002.20', '1700000002.20', 0, NULL, NULL, NULL, 0, NULL, NULL, NULL),"
        " ('1700000003.30', '1700000003.30', 0, NULL, '2003', NULL, 7, 'busy', NULL, NULL),"
        " ('noid', NULL, 1, NULL, NULL, NULL, 0, 'FAILED', '../outside.wav', NULL),"
        " ('norec', 'norec', 1, NULL, NULL, NULL, 0, NULL, NULL, NULL),"
        " ('1797399999.7', '1797399999.7', 0, NULL, NULL, NULL, 0, NULL, NULL, NULL),"
        " ('7', '7', 0, NULL, NULL, NULL, 0, NULL, NULL, NULL),"
        " ('99999.7', '99999.7', 0, NULL, NULL, NULL, 0, NULL, NULL, NULL),"
        " ('1797399999', '1797399999', 0, NULL, NULL, NULL, 0, NULL, NULL, NULL),"
        " ('5', '5', 0, NULL, NULL, NULL, 0, NULL, NULL, NULL)");
    for (const std::string& statement : statements) {
      std::unique_ptr<OrvaneAgiDataSourceResult> ignored(source.execute(statement.c_str()));
    }
    // The set-up worked when a row comes back.
    std::unique_ptr<OrvaneAgiDataSourceResult> check(
        source.execute(("SELECT uniqueid FROM " + table + " WHERE uniqueid = 'noid'").c_str()));
    ASSERT_NE(check, nullptr) << driver;
  }

  // Two call procedures with statements after their row (found 1 and the id
  // asked for), and their table web_call_keys holding the key 1:
  //   spCallThenRefused  inserts the keys 2 and then 1, which the server refuses
  //   spCallThenSleep    sleeps 3 seconds (a statement holding "SLEEP(3)")
  // A test that uses it links PkgConfig::LIBPQ and PkgConfig::MARIADB.
  void installProceduresWithLaterStatements() const {
    const bool pgsql = std::string(driver) == "pgsql";
    const DbServerSettings s = settings();
    const std::string keys = s.database + ".web_call_keys";
    const std::string row = pgsql ? "RETURN QUERY SELECT 1, call_id; " : "SELECT 1 AS _found, callId AS id; ";
    const auto procedure = [&](const std::string& name, const std::string& after) {
      return pgsql ? "CREATE OR REPLACE FUNCTION " + s.database + "." + name +
                         "(call_id TEXT) RETURNS TABLE(\"_found\" INT, id TEXT) AS $$ BEGIN " + row + after +
                         " END $$ LANGUAGE plpgsql"
                   : "CREATE OR REPLACE PROCEDURE " + s.database + "." + name +
                         "(IN callId VARCHAR(128)) BEGIN " + row + after + " END";
    };
    SessionConnection session(pgsql, s);
    for (const std::string& statement :
         {"CREATE TABLE IF NOT EXISTS " + keys + " (k INT PRIMARY KEY)", "DELETE FROM " + keys,
          "INSERT INTO " + keys + " VALUES (1)",
          procedure("spCallThenRefused", "INSERT INTO " + keys + " VALUES (2); INSERT INTO " + keys + " VALUES (1);"),
          procedure("spCallThenSleep", pgsql ? "PERFORM pg_sleep(3);" : "DO SLEEP(3);")}) {
      ASSERT_TRUE(session.run(statement)) << statement << ": " << session.error();
    }
  }
};

inline void PrintTo(const CallDatabase& database, std::ostream* out) {
  *out << database.driver;
  if (database.pooler != nullptr) *out << " behind a " << database.pooler << " pooler";
}

#endif
