// The samples of dbsync and callinfo against the throwaway database
// servers: the copy configuration run by dbsync, and the call-information
// procedures loaded by the servers' own command-line clients and called by
// callinfo's controller.
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "DbServers.h"
#include "DbSyncRun.h"
#include "DbSyncSample.h"
#include "ExampleFiles.h"
#include "ProcessRun.h"
#include "ServerDatabase.h"
#include "ServiceRequests.h"
#include "TempDirectory.h"
#include "dbsync/DbSyncDriver.h"
#include "web/Call.h"
#include "web/CallDisposition.h"
#include "web/InfoController.h"
#include "web/Manager.h"

// The sample's databases pointed at the throwaway servers; its queries
// copy the active customers and their invoices from PostgreSQL to MariaDB.
TEST(DbSyncSampleTest, CopiesActiveCustomersAndTheirInvoices) {
  const Json::Value configuration = pointedDbSyncSample("dbsync.json");
  ASSERT_FALSE(::testing::Test::HasFailure());

  Database crm;
  configure(crm, DbSyncDriverPostgreSQL, "crm");
  Database billing;
  configure(billing, DbSyncDriverMySQL, "billing");
  createCopyTables(crm, billing);
  run(crm,
      "INSERT INTO customers VALUES (1, 'Ana O''Brien', 'ana@example.com', true),"
      " (2, 'Bruno', NULL, true), (3, 'Carla', 'carla@example.com', false)");
  run(crm, "INSERT INTO invoices VALUES (10, 1, 19.90, '2026-05-10'), (11, 1, 5.00, '2026-06-10'),"
           " (20, 2, 100.00, '2026-05-10'), (30, 3, 7.00, '2026-05-10')");

  const DbSyncRun copy = runDbSync(toJson(configuration));
  EXPECT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(rowsOf(billing, "SELECT id, name, email FROM customers ORDER BY id"),
            (Rows{{"1", "Ana O'Brien", "ana@example.com"}, {"2", "Bruno", "<NULL>"}}));
  EXPECT_EQ(rowsOf(billing, "SELECT id, customer_id, amount, due FROM invoices ORDER BY id"),
            (Rows{{"10", "1", "19.90", "2026-05-10"}, {"11", "1", "5.00", "2026-06-10"},
                  {"20", "2", "100.00", "2026-05-10"}}));
}

class CallinfoSampleTest : public ::testing::TestWithParam<const char*> {};

// Each server's script loaded by its own client; then callinfo's
// controller calls the procedures the credential sample names.
TEST_P(CallinfoSampleTest, ProceduresAnswerWhatCallinfoReads) {
  const std::string driver = GetParam();
  const DbServerSettings server = serverOf(driver);
  const std::string port = std::to_string(server.port);
  const bool pgsql = driver == "pgsql";
  const ProcessResult load =
      pgsql ? runProcess({"/usr/bin/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", server.host, "-p", port,
                          "-U", server.user, "-d", server.database, "-f",
                          std::string(ORVANE_EXAMPLES) + "/callinfo/postgresql.sql"},
                         {"PGPASSWORD=" + server.password})
            : runProcess({"/usr/bin/mariadb", "--no-defaults", "-h", server.host, "-P", port, "-u", server.user,
                          "-p" + server.password, server.database},
                         {}, exampleText("callinfo/mysql.sql"));
  ASSERT_EQ(load.exitStatus, 0) << load.error;

  Database records;
  configure(records, pgsql ? DbSyncDriverPostgreSQL : DbSyncDriverMySQL, "records");
  run(records, "DELETE FROM cdr WHERE uniqueid LIKE '1700000001.%'");
  run(records,
      "INSERT INTO cdr (calldate, src, dst, duration, billsec, disposition, uniqueid, recordingfile) VALUES"
      " ('2026-12-01 10:00:00', '2001', '11987654321', 42, 40, 'ANSWERED', '1700000001.10', 'rec-10.wav'),"
      " ('2026-12-01 11:00:00', '2002', '300', 0, 0, 'BUSY', '1700000001.20', '')");

  const Json::Value credential = jsonOf(exampleText(ORVANE_CREDENTIAL_SAMPLE))["database"];
  Manager manager;
  manager.setDbDriver(driver.c_str());
  manager.setDbHostname(server.host.c_str());
  manager.setDbPort(server.port);
  manager.setDbUsername(server.user.c_str());
  manager.setDbSecret(server.password.c_str());
  manager.setDbName(server.database.c_str());
  manager.setSpCallInfo(credential["spCallInfo"].asCString());
  manager.setSpRecordFile(credential["spRecordInfo"].asCString());
  // The recordings folder holds an automatic recording of a call that the
  // records do not know.
  TempDirectory recordings;
  recordings.write("auto-20261201-1700000001.99.wav", "a");
  const std::string folder = recordings.path() + "/";
  manager.setDirRecord(folder.c_str());

  std::unique_ptr<Call> answered = InfoController::getInfo(&manager, "1700000001.10");
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ(answered->getFound(), 1);
  EXPECT_STREQ(answered->getId(), "1700000001.10");
  EXPECT_STREQ(answered->getDateStart(), "2026-12-01 10:00:00");
  EXPECT_STREQ(answered->getSource(), "2001");
  EXPECT_STREQ(answered->getDestination(), "11987654321");
  EXPECT_EQ(answered->getDuration(), 42);
  EXPECT_EQ(answered->getDisposition(), ANSWERED);
  EXPECT_STREQ(answered->getRecord(), "rec-10.wav");
  ASSERT_NE(answered->getPath(), nullptr);
  EXPECT_EQ(std::string(answered->getPath()), folder + "rec-10.wav");

  std::unique_ptr<Call> busy = InfoController::getInfo(&manager, "1700000001.20");
  ASSERT_NE(busy, nullptr);
  EXPECT_EQ(busy->getFound(), 1);
  EXPECT_EQ(busy->getDisposition(), BUSY);
  // Both servers' procedures answer the empty text for what the records
  // lack (where one's NULL would leave the field out and the other's read
  // as the empty text, info would answer differently).
  EXPECT_STREQ(busy->getRecord(), "");
  EXPECT_EQ(busy->getPath(), nullptr);

  // The procedure answers an unknown call with the id asked for, so its
  // automatic recording makes it found.
  std::unique_ptr<Call> recorded = InfoController::getInfo(&manager, "1700000001.99");
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(recorded->getFound(), 1);
  EXPECT_STREQ(recorded->getId(), "1700000001.99");
  EXPECT_STREQ(recorded->getDateStart(), "");
  EXPECT_STREQ(recorded->getSource(), "");
  EXPECT_STREQ(recorded->getDestination(), "");
  EXPECT_STREQ(recorded->getRecord(), "auto-20261201-1700000001.99.wav");
  ASSERT_NE(recorded->getPath(), nullptr);
  EXPECT_EQ(std::string(recorded->getPath()), folder + "auto-20261201-1700000001.99.wav");

  std::unique_ptr<Call> unknown = InfoController::getInfo(&manager, "1700000001.98");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->getFound(), 0);
  EXPECT_STREQ(unknown->getId(), "1700000001.98");

  EXPECT_STREQ(InfoController::getRecordFile(&manager, "1700000001.10").get(), "rec-10.wav");
  EXPECT_TRUE(InfoController::getRecordFile(&manager, "1700000001.20").isNull());
}

INSTANTIATE_TEST_SUITE_P(Servers, CallinfoSampleTest, ::testing::Values("pgsql", "mysql"));
