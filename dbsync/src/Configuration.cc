/*
 * Builds the configuration from a JSON file. load reads and parses the whole file, then loads
 * every database entry before any query entry. loadQuery recurses through each entry's "trigger"
 * array, building a tree owned by its parents. Each loader catches its own exception, writes its
 * message and returns failure, and its caller then throws and writes one of its own.
 */
#include "dbsync/Configuration.h"

#include <json/reader.h>
#include <strings.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "agi/NumberTools.h"
#include "dbsync/DbSyncDriver.h"
#include "dbsync/OrvaneDbSyncException.h"

namespace {

// Messages print an absent alias or name as the empty text.
const char* printable(const char* text) { return text != nullptr ? text : ""; }

// The text of a key, or NULL when it is absent or not a text.
const char* textOf(const Json::Value& entry, const char* key) {
  const Json::Value& value = entry[key];
  return value.isString() ? value.asCString() : nullptr;
}

// An int is kept as it is, with no range check, so 70000 or -1 stays. isInt64 is tested first, so
// only values above the int64 range reach INT_MAX. Text goes through readDigits, and a boolean,
// fractional number or absent key gives 0.
int portOf(const Json::Value& value) {
  if (value.isInt()) return value.asInt();
  if (value.isInt64()) return NumberTools::clamp(value.asInt64());
  if (value.isUInt64()) return INT_MAX;
  if (value.isString()) return NumberTools::readDigits(value.asCString());
  return 0;
}

void writeFailure(const std::exception& failure) { std::fputs(failure.what(), stderr); }

}  // namespace

bool Configuration::load(const char* path) {
  try {
    if (path == nullptr) throw OrvaneDbSyncException(409, "Configuration file is empty");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw OrvaneDbSyncException(409, "Failure on access file configuration file %s", path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string document = text.str();

    // The reader keeps comments; a trailing comma or a byte-order mark is a
    // parse error.
    Json::Reader reader;
    Json::Value root;
    // On failure the message holds every error the reader found, with its position.
    if (!reader.parse(document.data(), document.data() + document.size(), root, true)) {
      throw OrvaneDbSyncException(409, "Failure on load configuration: %s",
                                  reader.getFormattedErrorMessages().c_str());
    }
    // Keys are read only from an object root; any other root falls back to the shared null value
    // and fails the array check below.
    const Json::Value& databases = root.isObject() ? root["databases"] : Json::Value::nullSingleton();
    const Json::Value& queries = root.isObject() ? root["queries"] : Json::Value::nullSingleton();
    if (!databases.isArray() || !queries.isArray()) {
      throw OrvaneDbSyncException(409, "Databases or queries not is array");
    }
    // Every database is in place before the first query, so alias lookups do not depend on the
    // order of the two arrays in the file.
    for (Json::ArrayIndex index = 0; index < databases.size(); ++index) {
      if (!loadDatabase(databases[index])) {
        throw OrvaneDbSyncException(409, "Failure on load database[%d]", static_cast<int>(index));
      }
    }
    for (Json::ArrayIndex index = 0; index < queries.size(); ++index) {
      std::unique_ptr<QueryTrigger> trigger = loadQuery(queries[index], nullptr);
      if (trigger == nullptr) {
        throw OrvaneDbSyncException(409, "Failure on load trigger[%d]", static_cast<int>(index));
      }
      addQuery(std::move(trigger));
    }
  } catch (const std::exception& failure) {
    writeFailure(failure);
    return false;
  }
  return true;
}

bool Configuration::loadDatabase(const Json::Value& entry) {
  try {
    // A non-object entry, or a driver that is absent or not a text, reports "Driver is empty".
    const char* driver = entry.isObject() ? textOf(entry, "driver") : nullptr;
    if (driver == nullptr) throw OrvaneDbSyncException(400, "Driver is empty");
    std::unique_ptr<Database> database(new Database());
    // Driver names compare case-insensitively, so "PgSQL" selects PostgreSQL.
    if (strcasecmp(driver, "mssql") == 0) {
      database->setDriver(DbSyncDriverMSSQL);
    } else if (strcasecmp(driver, "pgsql") == 0) {
      database->setDriver(DbSyncDriverPostgreSQL);
    } else if (strcasecmp(driver, "mysql") == 0) {
      database->setDriver(DbSyncDriverMySQL);
    } else {
      throw OrvaneDbSyncException(400, "Driver %s is not supported", driver);
    }
    database->setHost(textOf(entry, "host"));
    database->setPort(portOf(entry["port"]));
    database->setUsername(textOf(entry, "username"));
    database->setPassword(textOf(entry, "password"));
    database->setDatabase(textOf(entry, "database"));
    database->setAlias(textOf(entry, "alias"));
    // The alias is copied before the move, because the database is freed inside addDatabase when
    // it is refused.
    const std::string alias = printable(database->getAlias());
    if (!addDatabase(std::move(database))) {
      throw OrvaneDbSyncException(409, "Failure on add database: %s", alias.c_str());
    }
  } catch (const std::exception& failure) {
    writeFailure(failure);
    return false;
  }
  return true;
}

std::unique_ptr<QueryTrigger> Configuration::loadQuery(const Json::Value& entry,
                                                       const QueryTrigger* /*parent*/) {
  // The trigger is created outside the try so children can be attached while loading; on failure
  // it is freed together with any children already added.
  std::unique_ptr<QueryTrigger> trigger(new QueryTrigger());
  try {
    if (!entry.isObject()) throw OrvaneDbSyncException(400, "Trigger is not an object");
    const char* alias = textOf(entry, "database");
    // Without a text "database" key the trigger keeps a null database; a named alias must already
    // be loaded.
    if (alias != nullptr) {
      const Database* database = getDatabase(alias);
      if (database == nullptr) throw OrvaneDbSyncException(400, "Database %s not found", alias);
      trigger->setDatabase(database);
    }
    trigger->setSql(textOf(entry, "sql"));
    trigger->setName(textOf(entry, "name"));
    // An absent or non-array "trigger" key means no children.
    const Json::Value& children = entry["trigger"];
    if (children.isArray()) {
      for (Json::ArrayIndex index = 0; index < children.size(); ++index) {
        std::unique_ptr<QueryTrigger> child = loadQuery(children[index], trigger.get());
        if (child == nullptr) {
          // The child's own failure has already been written; this adds the parent's name.
          throw OrvaneDbSyncException(409, "Failure on load trigger from :%s ",
                                      printable(trigger->getName()));
        }
        trigger->addTrigger(std::move(child));
      }
    }
  } catch (const std::exception& failure) {
    writeFailure(failure);
    return nullptr;
  }
  return trigger;
}

bool Configuration::addDatabase(std::unique_ptr<Database> database) {
  if (database == nullptr || database->getAlias() == nullptr) return false;
  std::string alias = database->getAlias();
  // The first database with an alias wins, and a duplicate is freed with the argument.
  if (databases_.count(alias) != 0) return false;
  databases_.emplace(std::move(alias), std::move(database));
  return true;
}

bool Configuration::addQuery(std::unique_ptr<QueryTrigger> trigger) {
  // A null trigger is skipped, but the result is still true.
  if (trigger != nullptr) queries_.push_back(std::move(trigger));
  return true;
}

const Database* Configuration::getDatabase(const char* alias) const {
  if (alias == nullptr) return nullptr;
  Databases::const_iterator found = databases_.find(alias);
  return found != databases_.end() ? found->second.get() : nullptr;
}
