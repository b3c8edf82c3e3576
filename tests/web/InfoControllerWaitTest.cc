// Call information whose database takes the procedure call and then holds
// its reply back, or passes it on one byte every five seconds (a relay
// between callinfo and the throwaway server): the answer is "no call" 30
// seconds after the statement was sent, with the time limit named. Each case
// is a test of its own so that CTest runs them side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "CuttingRelay.h"
#include "DbServers.h"
#include "NoticeRecorder.h"
#include "web/InfoController.h"
#include "web/Manager.h"

namespace {

struct WaitCase {
  const char* name;
  const char* driver;
  CuttingRelay::Pace pace;
  const char* notice;
};

void PrintTo(const WaitCase& entry, std::ostream* out) { *out << entry.name; }

class InfoControllerWaitTest : public ::testing::TestWithParam<WaitCase> {};

// How much later than its bound the answer may come on a loaded machine.
const double kMarginSeconds = 15;

const char kPostgreSQL[] =
    "Exception when execute query in PostgreSQL: Failure on execute query: the statement did not end within its "
    "time limit of 30 seconds in infoController";
const char kMySQL[] =
    "Exception when execute query in MySQL: Failure on execute query: the statement did not end within its "
    "time limit of 30 seconds in infoController";

}  // namespace

TEST_P(InfoControllerWaitTest, NoCallAtTheStatementTimeLimit) {
  const WaitCase& entry = GetParam();
  const bool pgsql = std::string(entry.driver) == "pgsql";
  const DbServerSettings db = pgsql ? DbServers::postgresql() : DbServers::mysql();
  CuttingRelay relay(db.host, db.port, "spGetCallInformation", CuttingRelay::kNoCut, entry.pace);
  Manager manager;
  manager.setDbDriver(entry.driver);
  manager.setDbHostname(db.host.c_str());
  manager.setDbPort(relay.port());
  manager.setDbUsername(db.user.c_str());
  manager.setDbSecret(db.password.c_str());
  manager.setDbName(db.database.c_str());
  manager.setSpCallInfo("spGetCallInformation");

  NoticeRecorder recorder;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(InfoController::getInfo(&manager, "1700000001.10"), nullptr);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_FALSE(recorder.notices.empty());
  EXPECT_EQ(recorder.notices.back(), entry.notice);
  EXPECT_GE(elapsed, 29);
  EXPECT_LE(elapsed, 30 + kMarginSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, InfoControllerWaitTest,
    ::testing::Values(WaitCase{"PostgreSQLHeld", "pgsql", CuttingRelay::Pace::Hold, kPostgreSQL},
                      WaitCase{"PostgreSQLTrickled", "pgsql", CuttingRelay::Pace::Trickle, kPostgreSQL},
                      WaitCase{"MySQLHeld", "mysql", CuttingRelay::Pace::Hold, kMySQL},
                      WaitCase{"MySQLTrickled", "mysql", CuttingRelay::Pace::Trickle, kMySQL}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });
