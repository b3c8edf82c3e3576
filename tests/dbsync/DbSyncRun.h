#ifndef ORVANE_TESTS_DBSYNC_DBSYNCRUN_H
#define ORVANE_TESTS_DBSYNC_DBSYNCRUN_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <json/value.h>
#include <json/writer.h>

#include <string>
#include <vector>

#include "DbServers.h"
#include "TempDirectory.h"

// One run of the dbsync program with its standard output, standard error
// and exit status.
struct DbSyncRun {
  std::string out;
  std::string err;
  int status = -1;
};

inline DbSyncRun runDbSync(const std::vector<std::string>& arguments) {
  TempDirectory scratch;
  const std::string outPath = scratch.file("out");
  const std::string errPath = scratch.file("err");
  std::vector<std::string> words{ORVANE_DBSYNC_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  DbSyncRun run;
  pid_t pid;
  extern char** environ;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = scratch.read("out");
  run.err = scratch.read("err");
  return run;
}

// Writes the configuration into a scratch file and runs dbsync -c on it.
inline DbSyncRun runDbSync(const std::string& configuration) {
  TempDirectory scratch;
  return runDbSync({"-c", scratch.write("sync.json", configuration)});
}

// The texts' bytes are written as they are, also where they are not UTF-8.
inline std::string toJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// A "databases" entry for one of the fixture's servers.
inline Json::Value databaseEntry(const char* alias, const char* driver,
                                 const DbServerSettings& settings) {
  Json::Value entry;
  entry["driver"] = driver;
  entry["alias"] = alias;
  entry["host"] = settings.host;
  entry["port"] = settings.port;
  entry["username"] = settings.user;
  entry["password"] = settings.password;
  entry["database"] = settings.database;
  return entry;
}

// A query entry with optional children.
inline Json::Value queryEntry(const char* name, const char* alias, const std::string& sql,
                              const std::vector<Json::Value>& children = {}) {
  Json::Value entry;
  entry["name"] = name;
  entry["database"] = alias;
  entry["sql"] = sql;
  if (!children.empty()) {
    entry["trigger"] = Json::Value(Json::arrayValue);
    for (const Json::Value& child : children) entry["trigger"].append(child);
  }
  return entry;
}

#endif
