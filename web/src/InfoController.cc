/*
 * Fetches information about one call from the database set in the Manager, and locates its
 * recording on disk. runProcedure builds one stored-procedure statement for the configured driver,
 * with the call id as a quoted literal. getInfo and getRecordFile map the result's fields into a
 * Call or a file name. getInfo also prefers an auto-recording found by scanning the recording
 * directory, and joins the recording name onto that directory. resolveRecording accepts a path
 * only when it resolves to a regular file inside a given directory.
 */
#include "web/InfoController.h"

#include <dirent.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "agi/NumberTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/StringTools.h"
#include "data/DataSourceDriver.h"
#include "data/DataSourceType.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "web/CallDisposition.h"

namespace {

// Length caps: statements and joined recording paths are cut to 1023 characters; procedure and
// database names may have at most 64.
const size_t kMaxStatement = 1023;
const size_t kMaxPath = 1023;
const size_t kMaxIdentifier = 64;
// The characters before an id that make it the tail of a longer id.
const char kIdPartEnds[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.";

// Compares case-insensitively, so "busy" and "BUSY" both give BUSY; null or any other text gives
// DISPOSITION_NONE.
int disposition(const char* text) {
  if (text == nullptr) return DISPOSITION_NONE;
  if (strcasecmp(text, "CONGESTION") == 0) return CONGESTION;
  if (strcasecmp(text, "FAILED") == 0) return FAILED;
  if (strcasecmp(text, "BUSY") == 0) return BUSY;
  if (strcasecmp(text, "ANSWERED") == 0) return ANSWERED;
  return DISPOSITION_NONE;
}

// The real path of `path`, or "" when it does not resolve.
std::string realPath(const char* path) {
  // realpath with a null buffer allocates the result with malloc, so free releases it. A null
  // return, such as for a missing path, becomes "".
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path, nullptr), std::free);
  return resolved == nullptr ? "" : resolved.get();
}

}  // namespace

// Ids are 1 to MAX_ID characters of letters, digits, '.', '_' and '-'. strspn must cover the whole
// length, so any other character, a quote included, fails the check.
bool InfoController::isValidId(const char* id) {
  if (id == nullptr) return false;
  const size_t length = std::strlen(id);
  return length > 0 && length <= MAX_ID &&
         std::strspn(id, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") == length;
}

// A plain name is 1 to 64 letters, digits or underscores and does not start with a digit: "sp_1"
// passes, "1sp" and "db.sp" do not.
bool InfoController::isIdentifier(const char* name) {
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  return length > 0 && length <= kMaxIdentifier && std::strchr("0123456789", name[0]) == nullptr &&
         std::strspn(name, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == length;
}

// Returns null at once for a null manager or id. Every OrvaneAgiException is printed to standard
// error and also yields null; other exception types pass to the caller.
std::unique_ptr<OrvaneAgiDataSourceResult> InfoController::runProcedure(const Manager* manager,
                                                                       const char* id,
                                                                       const char* procedure,
                                                                       const char* missing) {
  if (manager == nullptr || id == nullptr) return nullptr;
  try {
    OrvaneAgiDataSource source;
    source.setAlias("infoController");
    source.setType(DataSourceDatabase);
    source.setDriver(manager->getDbDriver());
    source.setUsername(manager->getDbUsername());
    source.setPassword(manager->getDbSecret());
    source.setHostname(manager->getDbHostname());
    source.setDatabase(manager->getDbName());
    source.setPort(manager->getDbPort());
    // The login has no built-in default: without it there is no database.
    if (procedure == nullptr || manager->getDbName() == nullptr ||
        manager->getDbUsername() == nullptr || manager->getDbSecret() == nullptr) {
      // The caller's text goes through "%s", so a '%' in it is not read as a format directive.
      throw OrvaneAgiException(409, "%s", missing);
    }
    // Database and procedure are joined into the statement without quotes, so both must be plain
    // names.
    if (!isIdentifier(procedure) || !isIdentifier(manager->getDbName())) {
      throw OrvaneAgiException(409, "Stored procedure or database is not a plain name");
    }
    if (!isValidId(id)) throw OrvaneAgiException(400, "Call id is not valid");
    // The id is a quoted literal; it holds no quote (see isValidId).
    const std::string name = std::string(manager->getDbName()) + "." + procedure;
    const std::string literal = std::string("'") + id + "'";
    std::string statement;
    // For database "cdr", procedure "spGet" and id "42": MSSQL gives EXECUTE cdr.spGet '42', MySQL
    // gives CALL cdr.spGet('42'), and PostgreSQL gives SELECT * FROM cdr.spGet('42').
    switch (source.getDriver()) {
      case DriverMSSQL: statement = "EXECUTE " + name + " " + literal; break;
      case DriverMySQL: statement = "CALL " + name + "(" + literal + ")"; break;
      case DriverPostgreSQL: statement = "SELECT * FROM " + name + "(" + literal + ")"; break;
      default: throw OrvaneAgiException(409, "Database Driver is not recognized");
    }
    statement.resize(std::min(statement.size(), kMaxStatement));
    // The pointer that execute returns is owned from here by the unique_ptr.
    return std::unique_ptr<OrvaneAgiDataSourceResult>(source.execute(statement.c_str()));
  } catch (const OrvaneAgiException& failure) {
    std::fprintf(stderr, "InfoController: %s", failure.what());
    return nullptr;
  }
}

std::unique_ptr<Call> InfoController::getInfo(const Manager* manager, const char* id) {
  std::unique_ptr<OrvaneAgiDataSourceResult> result =
      runProcedure(manager, id, manager == nullptr ? nullptr : manager->getSpCallInfo(),
                   "Stored procedure callInfo or database is null");
  if (result == nullptr) return nullptr;
  std::unique_ptr<Call> call(new Call());
  // The requested id is set here and then overwritten two lines down by the result's "id" field.
  call->setId(id);
  call->setFound(NumberTools::toInt(result->getResultField("_found")));
  call->setId(result->getResultField("id"));
  call->setDateStart(result->getResultField("calldate"));
  call->setSource(result->getResultField("src"));
  call->setDestination(result->getResultField("dst"));
  call->setDuration(NumberTools::toInt(result->getResultField("duration")));
  call->setDisposition(disposition(result->getResultField("disposition")));
  call->setRecord(result->getResultField("monitor"));
  call->setUniqueId(result->getResultField("uniqueid"));

  // An auto-recording found in the directory replaces the "monitor" field, and marks the call
  // found even when the procedure reported _found as 0. The search uses the id that the result
  // set.
  OwnedText automatic = getAutoMonitor(manager, call.get());
  if (!automatic.isNull()) {
    call->setRecord(automatic.get());
    if (call->getFound() == 0) call->setFound(1);
  }
  const char* directory = manager->getDirRecord();
  // Joins with exactly one added '/': "/var/rec" and "/var/rec/" with "a.wav" both give
  // "/var/rec/a.wav". The whole path is then cut to kMaxPath characters.
  if (call->getRecord() != nullptr && call->getRecord()[0] != '\0' && directory != nullptr) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path += "/";
    path += call->getRecord();
    call->setPath(path.substr(0, kMaxPath).c_str());
  }
  return call;
}

// Empty when the procedure did not run or its "audio" field is null or empty; otherwise the field
// as given, with no check against the recording directory.
OwnedText InfoController::getRecordFile(const Manager* manager, const char* id) {
  std::unique_ptr<OrvaneAgiDataSourceResult> result =
      runProcedure(manager, id, manager == nullptr ? nullptr : manager->getSpRecordFile(),
                   "Stored procedure record file or database is null");
  OwnedText audio;
  const char* path = result == nullptr ? nullptr : result->getResultField("audio");
  if (path != nullptr && path[0] != '\0') audio.set(path);
  return audio;
}

// The name must start with "auto" and hold the id just before its last '.'. "auto-1234.5.wav"
// matches id "1234.5" because '-' comes before it. "auto-91234.5.wav" and "auto1234.5.wav" do not
// match, because '9' and 'o' are id characters.
bool InfoController::isAutoRecordingOf(const std::string& name, const std::string& id) {
  if (id.empty() || name.compare(0, 4, "auto") != 0) return false;
  // The id ends right at the '.' of the extension ...
  const std::string::size_type extension = name.rfind('.');
  // extension < id.size() keeps the subtraction on the next line from wrapping below zero.
  if (extension == std::string::npos || extension < id.size()) return false;
  const std::string::size_type start = extension - id.size();
  if (name.compare(start, id.size(), id) != 0) return false;
  // ... and starts the name or follows a character no id part would end in.
  if (start == 0) return true;
  const char before = name[start - 1];
  // strchr also finds the terminating NUL, so a NUL before the id would count as an id character;
  // the second test accepts it.
  return std::strchr(kIdPartEnds, before) == nullptr || before == '\0';
}

// Returns the first match in readdir order, which is not sorted, so with several matching files
// the one returned is not fixed.
OwnedText InfoController::getAutoMonitor(const Manager* manager, const Call* call) {
  OwnedText found;
  // An empty id would match every call's recording.
  if (manager == nullptr || call == nullptr || manager->getDirRecord() == nullptr ||
      call->getId() == nullptr || call->getId()[0] == '\0') {
    return found;
  }
  const std::string id = call->getId();
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(manager->getDirRecord()), ::closedir);
  if (directory == nullptr) return found;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (isAutoRecordingOf(entry->d_name, id)) {
      found.set(entry->d_name);
      break;
    }
  }
  return found;
}

// Both paths are resolved through symlinks and ".." before the prefix test, so "/rec/../etc/x"
// resolves outside "/rec". The trailing '/' keeps "/rec2/a" from passing for "/rec". A root of "/"
// already ends in one.
OwnedText InfoController::resolveRecording(const char* directory, const char* path) {
  OwnedText resolved;
  if (directory == nullptr || directory[0] == '\0' || path == nullptr) return resolved;
  const std::string root = realPath(directory);
  const std::string file = realPath(path);
  struct stat status = {};
  // Only an existing regular file is accepted; a directory or device is refused even inside the
  // root.
  if (root.empty() || file.empty() || ::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return resolved;
  }
  const std::string inside = root == "/" ? root : root + "/";
  if (file.compare(0, inside.size(), inside) == 0) resolved.set(file);
  return resolved;
}
