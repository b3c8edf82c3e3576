#ifndef ORVANE_TESTS_PLAYER_LATERSLEEP_H
#define ORVANE_TESTS_PLAYER_LATERSLEEP_H

#include <gtest/gtest.h>

#include <string>

#include "DbServers.h"
#include "SessionConnection.h"

// A text whose first statement answers at once with the column v = 1 and
// whose second sleeps `seconds` on the server, in a column named
// later_sleep_<seconds>s (so that tests of other lengths running at the
// same time are told apart).
inline std::string textWithLaterSleep(bool postgresql, int seconds) {
  return std::string("select 1 as v; select ") + (postgresql ? "pg_sleep(" : "sleep(") + std::to_string(seconds) +
         ") as later_sleep_" + std::to_string(seconds) + "s";
}

// Expects that the server runs no statement of such a text of `seconds`
// any more (the test's own statement does not hold the column's name as
// one word).
inline void expectNoLaterSleepRunning(bool postgresql, const DbServerSettings& settings, int seconds) {
  const std::string rest = "_sleep_" + std::to_string(seconds) + "s%'";
  SessionConnection session(postgresql, settings);
  SessionConnection::Rows running;
  ASSERT_TRUE(session.run(postgresql ? "select count(*) from pg_stat_activity where state = 'active' "
                                       "and query like '%later' || '" + rest
                                     : "select count(*) from information_schema.processlist "
                                       "where info like concat('%later', '" + rest + ")",
                          &running))
      << session.error();
  EXPECT_EQ(running, (SessionConnection::Rows{{"0"}})) << "the text's later statement still runs on the server";
}

#endif
