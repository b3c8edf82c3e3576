#include "web/Manager.h"

#include <json/reader.h>

#include <fstream>
#include <sstream>

#include "agi/NumberTools.h"
#include "agi/OrvaneAgiException.h"

const char* const Manager::CREDENTIAL_FILE = "/etc/vexorn/orvane/asterisk/credential.json";
const char* const Manager::DEFAULT_TECHNOLOGY = "SIP";

namespace {

// The JSON library's text form of a scalar; arrays and objects have none.
std::string text(const Json::Value& value) {
  if (value.isArray() || value.isObject()) {
    throw OrvaneAgiException(500, "Json credential file holds a list where a text is expected");
  }
  return value.asString();
}

// Sets `member` from `name` of `object`, or to `fallback` when absent (a
// NULL fallback leaves the member as it is).
void read(const Json::Value& object, const char* name, const char* fallback, OwnedText& member) {
  if (object.isMember(name)) {
    member.set(text(object[name]));
  } else if (fallback != nullptr) {
    member.set(fallback);
  }
}

// A channel technology: letters and digits only.
bool isTechnology(const std::string& name) {
  if (name.empty() || name.size() > Manager::MAX_TECHNOLOGY) return false;
  for (char c : name) {
    if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

int readPort(const Json::Value& object, const char* name, const char* fallback) {
  return NumberTools::toInt(object.isMember(name) ? text(object[name]).c_str() : fallback);
}

}  // namespace

void Manager::load(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) throw OrvaneAgiException(500, "Json credential file not exists");
  std::stringstream content;
  content << file.rdbuf();
  Json::Reader reader;
  Json::Value root;
  bool parsed = false;
  try {
    parsed = reader.parse(content.str(), root, false);
  } catch (const std::exception&) {
    // Nesting deeper than the reader takes.
  }
  if (!parsed) throw OrvaneAgiException(500, "Failure on read json");
  fromJson(root);
}

void Manager::fromJson(Json::Value root) {
  if (!root.isObject() && !root.isNull()) {
    throw OrvaneAgiException(500, "Json credential file is not an object");
  }
  // The Manager Interface login has no built-in user or secret.
  read(root, "username", nullptr, amiUsername_);
  read(root, "secret", nullptr, amiSecret_);
  read(root, "hostname", "127.0.0.1", amiHostname_);
  read(root, "dir_record", "/var/spool/asterisk/monitor/", dirRecord_);
  read(root, "context", "default", context_);
  read(root, "prefix", "", prefix_);
  amiPort_ = readPort(root, "port", "5038");
  read(root, "technology", DEFAULT_TECHNOLOGY, technology_);
  // It becomes part of a dial string.
  if (!isTechnology(technology_.str())) {
    throw OrvaneAgiException(500, "Json credential file: technology must be 1 to %zu letters or digits",
                             MAX_TECHNOLOGY);
  }
  if (root.isMember("database") && root["database"].isObject()) loadDatabase(root["database"]);
  if (root.isMember("keys") && root["keys"].isArray()) {
    for (const Json::Value& key : root["keys"]) keys_.insert(text(key));
  }
}

void Manager::loadDatabase(const Json::Value& database) {
  // Nor has the database login.
  read(database, "username", nullptr, dbUsername_);
  read(database, "password", nullptr, dbSecret_);
  read(database, "hostname", "127.0.0.1", dbHostname_);
  read(database, "driver", "mysql", dbDriver_);
  read(database, "database", "", dbName_);
  read(database, "spCallInfo", "spGetCallInformation", spCallInfo_);
  read(database, "spRecordInfo", "spRecordCallInformation", spRecordFile_);
  dbPort_ = readPort(database, "port", "3306");
}

bool Manager::isAuthorized(const char* key) const {
  if (key == nullptr || keys_.empty()) return false;
  return keys_.count(key) > 0;
}
