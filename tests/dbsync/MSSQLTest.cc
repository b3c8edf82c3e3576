/*
 * Tests the MS SQL driver's failure paths without a server. A connection to a closed local port
 * must fail with DB-Library's text followed by the driver's message, keep the password out of
 * standard error and leave the data set empty. The message and error handlers are called directly
 * with made-up arguments, and their captured standard error is compared exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "ClosedPort.h"
#include "dbsync/Connection.h"
#include "dbsync/DataSet.h"
#include "dbsync/Database.h"
#include "dbsync/DbSyncControllerMSSQLHandlers.h"
#include "dbsync/DbSyncDriver.h"

namespace {

TEST(MSSQLTest, AClosedPortFailsTheConnection) {
  Database database;
  database.setDriver(DbSyncDriverMSSQL);
  database.setAlias("ms");
  database.setHost("127.0.0.1");
  database.setPort(closedPort());
  database.setUsername("sa");
  database.setPassword("secret word");
  database.setDatabase("master");
  // A second round with the same Database must give the same output, so the first failed connect
  // leaves nothing behind that changes the next one.
  for (int round = 0; round < 2; ++round) {
    DataSet dataSet;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Connection::executeQuery(&database, "SELECT 1 AS a", &dataSet));
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind at position 0 checks that standard error starts with the library's error block.
    EXPECT_EQ(err.rfind("DB-Library error:\n\t", 0), 0u) << err;
    const std::string end = "Exception when execute query in MSSQL: Failure on connect into MS SQL";
    ASSERT_GE(err.size(), end.size());
    EXPECT_EQ(err.substr(err.size() - end.size()), end);
    // The password is "secret word", so any part of it written to standard error fails here.
    EXPECT_EQ(err.find("secret"), std::string::npos);
    EXPECT_EQ(dataSet.size(), 0u);
  }
}

TEST(MSSQLTest, MessageHandler) {
  char text[] = "Invalid object name 'x'.";
  char server[] = "S";
  char empty[] = "";
  char procedure[] = "p";
  struct Case {
    DBINT number;
    int severity;
    char* server;
    char* procedure;
    int line;
    int result;
    std::string err;
  };
  // Messages 5701 and 5703 print nothing. With a procedure name, the "Procedure" part replaces
  // "Server ... Line". A number of 0 prints only the text. Here the result is 1 for severities 16
  // and 11 and 0 for severities 0 and 10.
  const Case cases[] = {
      {5701, 0, server, empty, 1, 0, ""},
      {5703, 0, server, empty, 1, 0, ""},
      {208, 16, server, empty, 1, 1, "Msg 208, Level 16, State 1\nServer 'S', Line 1Invalid object name 'x'.\n"},
      {50000, 10, empty, procedure, 0, 0, "Msg 50000, Level 10, State 1\nProcedure 'p', Invalid object name 'x'.\n"},
      {0, 11, server, procedure, 3, 1, "Invalid object name 'x'.\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(DbSyncControllerMSSQLMessageHandler(nullptr, c.number, 1, c.severity, text, c.server,
                                                  c.procedure, c.line),
              c.result)
        << c.number;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.number;
  }
  // The server's message is written on one line.
  char lines[] = "First line.\r\n\tSecond line.\n";
  testing::internal::CaptureStderr();
  // The run of CR, LF and tab becomes one space, and the trailing LF is replaced by the handler's
  // own.
  EXPECT_EQ(DbSyncControllerMSSQLMessageHandler(nullptr, 0, 1, 0, lines, empty, empty, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "First line. Second line.\n");
}

TEST(MSSQLTest, ErrorHandlerAlwaysCancels) {
  char library[] = "Unable to connect";
  char system[] = "Connection refused";
  struct Case {
    int severity;
    int oserr;
    char* systemText;
    std::string err;
  };
  // A positive OS error adds the operating-system block, -1 omits it, and a null system text also
  // drops the Net-Lib line. Severity 14 prints as 9 does.
  const Case cases[] = {
      {9, 111, system,
       "DB-Library error:\n\tUnable to connect\nNet - Lib error  111:  Connection refused\n"
       "Operating-system error:\n\tConnection refused\n"},
      {9, -1, system, "DB-Library error:\n\tUnable to connect\nNet - Lib error -1:  Connection refused\n"},
      {9, -1, nullptr, "DB-Library error:\n\tUnable to connect\n"},
      {14, -1, nullptr, "DB-Library error:\n\tUnable to connect\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(DbSyncControllerMSSQLHandlerError(nullptr, c.severity, 20009, c.oserr, library, c.systemText), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
  // The library's texts are written on one line each.
  char brokenLibrary[] = "Unable to connect:\n\tAdaptive Server is unavailable\n";
  char brokenSystem[] = "Connection reset\r\n";
  testing::internal::CaptureStderr();
  // Each text's inner line break and tab become one space and its trailing line end is dropped, in
  // both lines where the system text appears.
  EXPECT_EQ(DbSyncControllerMSSQLHandlerError(nullptr, 9, 20009, 104, brokenLibrary, brokenSystem), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "DB-Library error:\n\tUnable to connect: Adaptive Server is unavailable\n"
            "Net - Lib error  104:  Connection reset\nOperating-system error:\n\tConnection reset\n");
}

}  // namespace
