// A source connection that breaks down while its reply streams: the copy
// fails and no row of the cut statement reaches the children. MariaDB is
// cut by a relay between dbsync and the throwaway server, MS SQL by the
// stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CuttingRelay.h"
#include "DbSyncRun.h"
#include "MssqlStandIn.h"
#include "ServerDatabase.h"

namespace {

// A source table of three rows and an empty target table in MariaDB, named
// after the test so that tests can run side by side, and the statements
// that copy one into the other.
struct Tables {
  explicit Tables(const std::string& name) {
    configure(my, DbSyncDriverMySQL, "dst");
    const std::string source = "cut_src_" + name;
    target = "cut_dst_" + name;
    run(my, "DROP TABLE IF EXISTS " + source);
    run(my, "DROP TABLE IF EXISTS " + target);
    run(my, "CREATE TABLE " + source + " (id INT PRIMARY KEY, name VARCHAR(20))");
    run(my, "CREATE TABLE " + target + " (id INT PRIMARY KEY, name VARCHAR(20))");
    run(my, "INSERT INTO " + source + " VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    select = "SELECT id, name FROM " + source + " ORDER BY id";
    insert = "INSERT INTO " + target + " VALUES (_${id}, '_${name}')";
  }
  Rows copied() const { return rowsOf(my, "SELECT id, name FROM " + target + " ORDER BY id"); }

  Database my;
  std::string target;
  std::string select;
  std::string insert;
};

// The MariaDB server as dbsync sees it through a relay.
Json::Value relayedEntry(const char* alias, const CuttingRelay& relay) {
  Json::Value entry = databaseEntry(alias, "mysql", DbServers::mysql());
  entry["host"] = "127.0.0.1";
  entry["port"] = relay.port();
  return entry;
}

Json::Value standInEntry(const char* alias, const MssqlStandIn& server) {
  Json::Value entry;
  entry["driver"] = "mssql";
  entry["alias"] = alias;
  entry["host"] = server.address();
  entry["port"] = server.port();
  entry["username"] = server.user();
  entry["password"] = server.password();
  entry["database"] = "orvane";
  return entry;
}

// Copies the source table from `source` into the target table by one
// INSERT child per row.
DbSyncRun copy(const Tables& tables, const Json::Value& source) {
  Json::Value configuration;
  configuration["databases"].append(source);
  configuration["databases"].append(databaseEntry("dst", "mysql", DbServers::mysql()));
  configuration["queries"].append(
      queryEntry("copy", "src", tables.select, {queryEntry("insert", "dst", tables.insert)}));
  return runDbSync(toJson(configuration));
}

// A cut top-level statement: the driver's failure (after what the client
// library wrote) and the chain up to main, exit status 1, and no child ran.
void expectCutCopy(const Tables& tables, const DbSyncRun& result, const std::string& driverFailure) {
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "Configuration is loaded\r\nPreparing to query trigger\r\nExecuting query trigger: " +
                            tables.select + "\r\n");
  const std::string chain = driverFailure + "Failure on execute query: " + tables.select + " into src, query: " +
                            tables.select + "\r\nFailure on execute trigger: copy in sql: " + tables.select +
                            "\r\nFailure on execute query\r\n";
  ASSERT_GE(result.err.size(), chain.size()) << result.err;
  EXPECT_EQ(result.err.substr(result.err.size() - chain.size()), chain) << result.err;
  EXPECT_EQ(tables.copied(), Rows());
}

// The offsets at which the packets of a MariaDB reply end.
std::vector<size_t> packetEnds(const std::string& reply) {
  std::vector<size_t> ends;
  size_t at = 0;
  while (at + 4 <= reply.size()) {
    at += 4 + (static_cast<size_t>(static_cast<unsigned char>(reply[at])) |
               static_cast<size_t>(static_cast<unsigned char>(reply[at + 1])) << 8 |
               static_cast<size_t>(static_cast<unsigned char>(reply[at + 2])) << 16);
    ends.push_back(at);
  }
  EXPECT_EQ(at, reply.size()) << "the reply does not end with a whole packet";
  return ends;
}

// Where the packets of MariaDB's reply to the source SELECT end, read
// through a relay that does not cut: the column count, the two column
// definitions, an end marker unless the client asked for none, the three
// rows and the end marker.
struct SelectReply {
  size_t firstColumnEnd = 0;
  std::vector<size_t> rowEnds;
};

SelectReply selectReply(const Tables& tables) {
  const DbServerSettings settings = DbServers::mysql();
  CuttingRelay relay(settings.host, settings.port, tables.select);
  Database through;
  configure(through, DbSyncDriverMySQL, "src");
  through.setHost("127.0.0.1");
  through.setPort(relay.port());
  EXPECT_EQ(rowsOf(through, tables.select).size(), 3u);
  const std::vector<size_t> ends = packetEnds(relay.reply());
  SelectReply reply;
  if (ends.size() < 7) {
    ADD_FAILURE() << "a reply of " << ends.size() << " packets";
    return reply;
  }
  reply.firstColumnEnd = ends[1];
  reply.rowEnds.assign(ends.end() - 4, ends.end() - 1);
  return reply;
}

const char kLost[] = "Lost connection to server during query";

MssqlReply standInRows(size_t count, MssqlCut cut) {
  const std::vector<std::vector<MssqlValue>> rows = {{"1", "one"}, {"2", "two"}, {"3", "three"}};
  MssqlReply reply = MssqlReply::rows({MssqlColumn::integer("id"), MssqlColumn::nVarChar("name", 20)},
                                      {rows.begin(), rows.begin() + static_cast<long>(count)});
  reply.cut = cut;
  return reply;
}

}  // namespace

TEST(CutCopyTest, AMariaDbReplyCutAnywhereFailsTheCopy) {
  const Tables tables("my");
  const DbServerSettings server = DbServers::mysql();
  {
    CuttingRelay uncut(server.host, server.port, tables.select);
    DbSyncRun whole = copy(tables, relayedEntry("src", uncut));
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(tables.copied(), (Rows{{"1", "one"}, {"2", "two"}, {"3", "three"}}));
    run(tables.my, "DELETE FROM " + tables.target);
  }

  const SelectReply reply = selectReply(tables);
  ASSERT_EQ(reply.rowEnds.size(), 3u);
  struct Cut {
    const char* where;
    size_t bytes;
  };
  const Cut cuts[] = {
      {"in the column definitions", reply.firstColumnEnd - 3},
      {"mid-row", reply.rowEnds[1] - 3},
      {"between rows", reply.rowEnds[1]},
      {"before the end marker", reply.rowEnds[2]},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.where);
    CuttingRelay relay(server.host, server.port, tables.select, cut.bytes);
    expectCutCopy(tables, copy(tables, relayedEntry("src", relay)),
                  std::string("Exception when execute query in MySQL: Failure on execute query: ") + kLost +
                      " in src");
    EXPECT_EQ(relay.reply().size(), cut.bytes);
  }
}

TEST(CutCopyTest, AnMsSqlReplyCutAnywhereFailsTheCopy) {
  const Tables tables("ms");
  struct Cut {
    const char* where;
    MssqlCut cut;
  };
  const Cut cuts[] = {
      {"in the column definitions", MssqlCut::inColumns()},
      {"mid-row", MssqlCut::inRow(1)},
      {"between rows", MssqlCut::afterRow(1)},
      {"before the end marker", MssqlCut::afterRow(2)},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.where);
    MssqlStandIn server;
    server.on(tables.select, standInRows(3, cut.cut));
    expectCutCopy(tables, copy(tables, standInEntry("src", server)),
                  "Exception when execute query in MSSQL: Failure on get result");
  }
}

// A cut child is reported and counted like any failing child: its own
// children do not run and the run goes on to the next top-level trigger.
TEST(CutCopyTest, ACutChildIsCountedAndTheRunGoesOn) {
  const Tables tables("child");
  const DbServerSettings settings = DbServers::mysql();
  const SelectReply select = selectReply(tables);
  ASSERT_EQ(select.rowEnds.size(), 3u);
  CuttingRelay relay(settings.host, settings.port, tables.select, select.rowEnds[1] - 3);
  MssqlStandIn server;
  server.on(tables.select, standInRows(2, MssqlCut::inRow(1)));

  Json::Value configuration;
  configuration["databases"].append(relayedEntry("my-cut", relay));
  configuration["databases"].append(standInEntry("ms-cut", server));
  configuration["databases"].append(databaseEntry("dst", "mysql", DbServers::mysql()));
  const Json::Value insert = queryEntry("insert", "dst", tables.insert);
  configuration["queries"].append(queryEntry("parent", "dst", "SELECT 1 AS n",
                                             {queryEntry("from-my", "my-cut", tables.select, {insert}),
                                              queryEntry("from-ms", "ms-cut", tables.select, {insert})}));
  configuration["queries"].append(queryEntry("after", "dst", "SELECT 2 AS n"));
  DbSyncRun result = runDbSync(toJson(configuration));
  EXPECT_EQ(result.status, 1);
  const std::string executing = "Executing query trigger: ";
  EXPECT_EQ(result.out, "Configuration is loaded\r\nPreparing to query trigger\r\n" + executing +
                            "SELECT 1 AS n\r\nfound 1 records\r\n" + executing + tables.select + "\r\n" +
                            executing + tables.select + "\r\nPreparing to query trigger\r\n" + executing +
                            "SELECT 2 AS n\r\n");
  const std::string query = ", query: " + tables.select + "\r\n";
  const std::string myFailure = std::string("Exception when execute query in MySQL: Failure on execute query: ") +
                                kLost + " in my-cutFailure on execute query: " + tables.select + " into my-cut" +
                                query;
  const std::string msFailure = "Exception when execute query in MSSQL: Failure on get resultFailure on execute "
                                "query: " + tables.select + " into ms-cut" + query;
  EXPECT_EQ(result.err.compare(0, myFailure.size(), myFailure), 0) << result.err;
  const std::string end = msFailure + "Failure on 2 queries of child triggers\r\nFailure on execute query\r\n";
  ASSERT_GE(result.err.size(), end.size()) << result.err;
  EXPECT_EQ(result.err.substr(result.err.size() - end.size()), end) << result.err;
  EXPECT_EQ(tables.copied(), Rows());
}
