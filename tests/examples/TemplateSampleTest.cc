// The sample templates played by orvane-player in its console emulator,
// answered from their robot files; the billing template against the
// throwaway PostgreSQL server and the HTTP stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AgiPeer.h"
#include "ClosedPort.h"
#include "DbServers.h"
#include "ExampleFiles.h"
#include "HttpStandIn.h"
#include "ServerDatabase.h"
#include "TempDirectory.h"
#include "dbsync/DbSyncDriver.h"

namespace {

std::string templateSample(const std::string& name) { return exampleText("templates/" + name); }

// The sample with one written text replaced; the text must be there.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::string::size_type at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

AgiCall play(const TempDirectory& dir, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {PROGRAM_ORVANE_PLAYER, "-e", "-r"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  AgiPeer peer(argv);
  peer.workingDirectory(dir.path()).timeoutSeconds(60);
  return peer.run();
}

bool has(const AgiCall& call, const std::string& line) {
  return std::find(call.lines.begin(), call.lines.end(), line) != call.lines.end();
}

void expectNoFailure(const AgiCall& call) {
  for (const std::string& line : call.lines) EXPECT_EQ(line.find("Failure"), std::string::npos) << line;
}

}  // namespace

TEST(TemplateSampleTest, SupportLinePlaysToTheHangUp) {
  TempDirectory dir;
  dir.write("support.xml", replaced(templateSample("support.xml"), "/var/log/asterisk/orvane-support.log",
                                    dir.file("support.log")));
  dir.write("support-robot.xml", templateSample("support-robot.xml"));
  const AgiCall call = play(dir, {"support-robot.xml", "support.xml", "4000"});
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  expectNoFailure(call);
  EXPECT_TRUE(has(call, "verbose Support line 4000 called by 5511999990000"));
  EXPECT_TRUE(has(call, "setVariable ORVANE_LINE 4000"));
  EXPECT_TRUE(has(call, "background good-morning") || has(call, "background good-afternoon") ||
              has(call, "background good-evening"));
  EXPECT_TRUE(has(call, "sayDigits 5511999990000"));
  EXPECT_TRUE(has(call, "sayNumber 10"));
  EXPECT_EQ(call.lines.back(), "verbose Player finished");
  EXPECT_TRUE(has(call, "hangup"));
  EXPECT_EQ(dir.read("support.log"), "1700000000.42 5511999990000 4000\r\n");
}

namespace {

// The billing sample pointed at the throwaway PostgreSQL server (an account
// for the robot's caller) and at the REST service `baseUrl`, played in the
// emulator.
AgiCall playBilling(const std::string& baseUrl) {
  const DbServerSettings server = DbServers::postgresql();
  Database crm;
  configure(crm, DbSyncDriverPostgreSQL, "crm", server);
  run(crm, "DROP TABLE IF EXISTS accounts");
  run(crm, "CREATE TABLE accounts (phone text, name text, plan text, balance numeric(10,2))");
  run(crm, "INSERT INTO accounts VALUES ('5511999990000', 'Ana', 'fibra 500', 0)");

  std::string billing = templateSample("billing.xml");
  billing = replaced(billing, R"(hostname="192.0.2.10" port="5432")",
                     "hostname=\"" + server.host + "\" port=\"" + std::to_string(server.port) + "\"");
  billing = replaced(billing, R"(username="orvane_ivr" password="replace-with-the-crm-password" database="crm")",
                     "username=\"" + server.user + "\" password=\"" + server.password + "\" database=\"" +
                         server.database + "\"");
  billing = replaced(billing, "https://billing.example.com", baseUrl);
  TempDirectory dir;
  dir.write("billing.xml", billing);
  dir.write("billing-robot.xml", templateSample("billing-robot.xml"));
  return play(dir, {"billing-robot.xml", "billing.xml"});
}

}  // namespace

TEST(TemplateSampleTest, BillingLineReadsItsDataSources) {
  HttpStandIn service;
  service.on("GET", "/api/v1/customers/5511999990000/invoices",
             HttpReply::json(200, R"({"customer":{"email":"ana@example.com"},
               "items":[{"id":71,"amount":89.9,"due":"2026-05-10"},{"id":72,"amount":0.1,"due":"2026-06-10"},
                        {"id":73,"amount":120,"due":"2026-07-10"}]})"));
  const AgiCall call = playBilling(service.baseUrl());
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  expectNoFailure(call);
  EXPECT_TRUE(has(call, "verbose Account of Ana, plan fibra 500"));
  EXPECT_TRUE(has(call, "verbose 3 open invoices, sent to ana@example.com"));
  // Asterisk says a number's whole part only: units and cents go apart.
  EXPECT_TRUE(inOrder(call.lines, {"playback invoice-amount", "sayNumber 89", "playback reais-and", "sayNumber 90",
                                   "playback cents", "verbose Invoice 71 of 89.9 due 2026-05-10",
                                   "playback invoice-amount", "sayNumber 0", "playback reais-and", "sayNumber 10",
                                   "playback cents", "verbose Invoice 72 of 0.1 due 2026-06-10",
                                   "playback invoice-amount", "sayNumber 120", "playback reais-and", "sayNumber 00",
                                   "playback cents", "verbose Invoice 73 of 120 due 2026-07-10"}));
  EXPECT_TRUE(has(call, "setVariable ORVANE_OPEN_INVOICES 3"));
  EXPECT_TRUE(has(call, "hangup"));
  ASSERT_EQ(service.requestCount(), 1u);
  EXPECT_EQ(service.requests()[0].query, "status=open");
  EXPECT_EQ(service.requests()[0].header("Authorization"), "Bearer replace-with-the-billing-token");
}

// With the billing service down the caller hears an apology and goes to
// the operator, never that nothing is due.
TEST(TemplateSampleTest, BillingLineWithTheServiceDownGoesToTheOperator) {
  const AgiCall call = playBilling("http://127.0.0.1:" + std::to_string(closedPort()));
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  EXPECT_NE(call.errorOutput.find("curl_easy_perform() failed: "), std::string::npos) << call.errorOutput;
  EXPECT_TRUE(has(call, "verbose Invoices of 5511999990000 not read: to the operator"));
  EXPECT_TRUE(has(call, "playback billing-unavailable"));
  EXPECT_FALSE(has(call, "playback nothing-due"));
  EXPECT_TRUE(has(call, "goTo orvane-queues operator 1"));
  EXPECT_FALSE(has(call, "hangup"));
}
