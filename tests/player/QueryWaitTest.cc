// A query step whose server takes the statement and then holds its reply
// back, or passes it on one byte every five seconds (a relay between the
// player and the throwaway server): the step fails 30 seconds after the
// statement was sent, naming the time limit, and the call goes on. Each case
// is a test of its own so that CTest runs them side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "CuttingRelay.h"
#include "DbServers.h"
#include "PlayerTestSupport.h"

namespace {

struct WaitCase {
  const char* name;
  bool postgresql;
  CuttingRelay::Pace pace;
};

void PrintTo(const WaitCase& entry, std::ostream* out) { *out << entry.name; }

class QueryWaitTest : public ::testing::TestWithParam<WaitCase> {};

// How much later than its bound the step may end on a loaded machine.
const double kMarginSeconds = 15;

}  // namespace

TEST_P(QueryWaitTest, TheStepFailsAtTheStatementTimeLimit) {
  const WaitCase& entry = GetParam();
  const DbServerSettings db = entry.postgresql ? DbServers::postgresql() : DbServers::mysql();
  const std::string statement = "select 'slow reply' as v";
  CuttingRelay relay(db.host, db.port, statement, CuttingRelay::kNoCut, entry.pace);
  const std::string source = std::string("<data-source alias=\"db\" type=\"database\" driver=\"") +
                             (entry.postgresql ? "pgsql" : "mysql") + "\" hostname=\"127.0.0.1\" port=\"" +
                             std::to_string(relay.port()) + "\" username=\"" + db.user + "\" password=\"" +
                             db.password + "\" database=\"" + db.database + "\"/>";
  TempDirectory dir(TempDirectory::Enter);
  const auto start = std::chrono::steady_clock::now();
  const std::string name = writeTemplate(
      dir, "call.xml",
      templateXml("<data-sources>" + source + "</data-sources>\n" +
                  "<steps id=\"main\">\n<step type=\"query\" data-source=\"db\" variable=\"q\">" + statement +
                  "</step>\n<step type=\"verbose\">after</step>\n</steps>"));
  AgiPeer peer({playerProgram(), name});
  peer.environment("agi_request", "orvane-player").environment("agi_channel", "SIP/100-0001");
  const AgiCall call = peer.timeoutSeconds(90).run();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::vector<std::string> texts = call.verboseTexts();
  const std::string failure = std::string("Exception when execute query in ") +
                              (entry.postgresql ? "PostgreSQL" : "MySQL") +
                              ": Failure on execute query: the statement did not end within its time limit of "
                              "30 seconds in db";
  EXPECT_TRUE(contains(texts, failure)) << ::testing::PrintToString(texts);
  EXPECT_TRUE(contains(texts, "after")) << ::testing::PrintToString(texts);
  EXPECT_GE(elapsed, 29);
  EXPECT_LE(elapsed, 30 + kMarginSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, QueryWaitTest,
    ::testing::Values(WaitCase{"PostgreSQLHeld", true, CuttingRelay::Pace::Hold},
                      WaitCase{"PostgreSQLTrickled", true, CuttingRelay::Pace::Trickle},
                      WaitCase{"MySQLHeld", false, CuttingRelay::Pace::Hold},
                      WaitCase{"MySQLTrickled", false, CuttingRelay::Pace::Trickle}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });
