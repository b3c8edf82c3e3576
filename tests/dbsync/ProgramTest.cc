/*
 * Runs the dbsync program end to end, with command-line arguments or with a configuration text,
 * and compares its exit status, standard output and standard error exactly. The tables of cases
 * cover version options, missing or unreadable configuration files, unknown options, configuration
 * shape errors, JSON parse errors, comments and unknown keys, and top-level triggers that lack sql
 * or a database. Each case loops through runDbSync and labels any failure with its arguments or
 * file text so that the failing row can be found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbSyncRun.h"
#include "TempDirectory.h"

namespace {

// The expected standard error when -v or --version is given: the cases show it wins wherever the
// option stands, even after -c, with status 0 and nothing on standard output.
const char kBanner[] =
    "            Vexorn Orvane AGI 2.76.3 (cli)\n"
    "            Custom Application to Asterisk Integrations\n"
    "            \tmode standard-alone tempory dist\n";

// The size check comes first so that text.size() - end.size() cannot wrap around. For example,
// "ab" against "abc" returns false without calling compare. An empty end always matches.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(DbSyncProgramTest, OptionsAndBanner) {
  TempDirectory scratch;
  const std::string empty = scratch.write("empty.json", R"({"databases": [], "queries": []})");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;  // the whole text, or its end when it starts with "..."
  };
  // The standard output of a successful run with empty databases and queries.
  const std::string loaded = "Configuration is loaded\r\nExecution is completed\r\n";
  // With no -c the file name after "file " is empty, and a given path is pasted straight before
  // the next message with no separator; "100%s" shows that the path is printed literally. A later
  // --config replaces an earlier -c, and the trailing word "extra" is ignored.
  const Case cases[] = {
      {{"-v", "-c", "x.json"}, 0, "", kBanner},
      {{"-c", "x.json", "-v"}, 0, "", kBanner},
      {{"--version"}, 0, "", kBanner},
      {{}, 1, "", "Failure on access file configuration file Failure on load configuration\r\n"},
      {{"-c", "/nonexistent/100%s.json"}, 1, "",
       "Failure on access file configuration file /nonexistent/100%s.jsonFailure on load "
       "configuration\r\n"},
      {{"-c", "x.json", "--config", empty, "extra"}, 0, loaded, ""},
      {{"-x"}, 1, "", "...Unknown option: `x'\r\n"},
      {{"-c"}, 1, "", "...Unknown option: `c'\r\n"},
  };
  for (const Case& c : cases) {
    std::string label;
    // Builds, for example, "-c x.json " with a trailing space; the case with no arguments gets an
    // empty label.
    for (const std::string& word : c.arguments) label += word + " ";
    DbSyncRun run = runDbSync(c.arguments);
    EXPECT_EQ(run.status, c.status) << label;
    EXPECT_EQ(run.out, c.out) << label;
    // Only the suffix after "..." is compared. The size check then requires at least four more
    // bytes than the suffix: run.err must exceed the suffix length plus the three dots.
    if (c.err.compare(0, 3, "...") == 0) {
      // The C library's own diagnostic comes first.
      EXPECT_TRUE(endsWith(run.err, c.err.substr(3))) << label << run.err;
      EXPECT_GT(run.err.size(), c.err.size()) << label << run.err;
    } else {
      EXPECT_EQ(run.err, c.err) << label;
    }
  }
}

// Each level appends its own message right after the inner one's, with no separator, and nested
// triggers add "Failure on load trigger from :name " with a trailing space. Alias lookup is
// case-sensitive ("SRC" is not "src"), a repeated alias fails at index 1, and a missing alias
// leaves the name after "database: " empty.
TEST(DbSyncProgramTest, ConfigurationFailuresWriteTheirChainInnermostFirst) {
  // A valid PostgreSQL entry with alias "src", reused by the cases that must get past the
  // databases.
  const std::string db = R"({"driver": "pgsql", "alias": "src", "host": "127.0.0.1"})";
  struct Case {
    std::string file;
    std::string err;  // before "Failure on load configuration\r\n"
  };
  const Case cases[] = {
      {R"({"databases": []})", "Databases or queries not is array"},
      {R"({"databases": {}, "queries": []})", "Databases or queries not is array"},
      {R"([1, 2])", "Databases or queries not is array"},
      {R"({"databases": [)" + db + R"(, {"driver": "oracle", "alias": "o"}], "queries": []})",
       "Driver oracle is not supportedFailure on load database[1]"},
      {R"({"databases": [{"alias": "a"}], "queries": []})", "Driver is empty"
                                                            "Failure on load database[0]"},
      {R"({"databases": [{"driver": 2, "alias": "a"}], "queries": []})",
       "Driver is emptyFailure on load database[0]"},
      {R"({"databases": ["pgsql"], "queries": []})", "Driver is emptyFailure on load database[0]"},
      {R"({"databases": [)" + db + "," + db + R"(], "queries": []})",
       "Failure on add database: srcFailure on load database[1]"},
      {R"({"databases": [{"driver": "mysql"}], "queries": []})",
       "Failure on add database: Failure on load database[0]"},
      {R"({"databases": [)" + db + R"(], "queries": [{"name": "q", "database": "SRC", "sql": "x"}]})",
       "Database SRC not foundFailure on load trigger[0]"},
      {R"({"databases": [)" + db + R"(], "queries": [{"name": "q", "database": "src", "sql": "x"}, 7]})",
       "Trigger is not an objectFailure on load trigger[1]"},
      {R"({"databases": [)" + db + R"(], "queries": [{"name": "top", "database": "src", "trigger": [
          {"name": "mid", "database": "src", "trigger": [{"name": "leaf", "database": "nowhere"}]}]}]})",
       "Database nowhere not foundFailure on load trigger from :mid Failure on load trigger from :top "
       "Failure on load trigger[0]"},
  };
  for (const Case& c : cases) {
    DbSyncRun run = runDbSync(c.file);
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_EQ(run.out, "") << c.file;
    EXPECT_EQ(run.err, c.err + "Failure on load configuration\r\n") << c.file;
  }
}

TEST(DbSyncProgramTest, ParseErrorsCarryTheReadersMessage) {
  // A trailing comma and a byte-order mark are parse errors too.
  for (const char* document : {"{\"databases\": [], \"queries\": [}", "{\"databases\": [], \"queries\": [],}",
                               "{\"databases\": [], \"queries\": [{},]}",
                               "\xEF\xBB\xBF{\"databases\": [], \"queries\": []}"}) {
    DbSyncRun run = runDbSync(std::string(document));
    EXPECT_EQ(run.status, 1) << document;
    // The column number and the reader's own message differ per document, so only the start and
    // the end of the text are checked.
    const std::string start = "Failure on load configuration: * Line 1, Column ";
    EXPECT_EQ(run.err.compare(0, start.size(), start), 0) << run.err;
    EXPECT_TRUE(endsWith(run.err, "Failure on load configuration\r\n")) << run.err;
  }
}

TEST(DbSyncProgramTest, CommentsAndOtherKeysAreAccepted) {
  // Both comment styles and the unknown "owner" key load without error.
  DbSyncRun run = runDbSync(std::string(
      "// nightly copy\n{\"databases\": [], /* none yet */ \"queries\": [], \"owner\": \"ops\"}"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Configuration is loaded\r\nExecution is completed\r\n");
  EXPECT_EQ(run.err, "");
}

// A trigger without sql or a database still loads; the failure comes at execution as three lines,
// innermost first. The run stops at "first", so "second" is never reached there.
TEST(DbSyncProgramTest, ATopLevelTriggerWithoutSqlOrDatabaseStopsTheRun) {
  const std::string file = R"({"databases": [{"driver": "pgsql", "alias": "src"}], "queries": [
      {"name": "first", "database": "src"},
      {"name": "second", "sql": "SELECT 1"}]})";
  DbSyncRun run = runDbSync(file);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Configuration is loaded\r\nPreparing to query trigger\r\n");
  EXPECT_EQ(run.err,
            "Failure sql is empty, query: \r\n"
            "Failure on execute trigger: first in sql: \r\n"
            "Failure on execute query\r\n");

  // Tests "second" alone: no database is listed, yet loading succeeds because the trigger names
  // none.
  const std::string second = R"({"databases": [], "queries": [{"name": "second", "sql": "SELECT 1"}]})";
  run = runDbSync(second);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Failure database is empty, query: SELECT 1\r\n"
            "Failure on execute trigger: second in sql: SELECT 1\r\n"
            "Failure on execute query\r\n");
}

}  // namespace
