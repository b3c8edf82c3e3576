#include "data/OrvaneAgiDataSource.h"

#include <json/reader.h>
#include <json/writer.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "agi/StringTools.h"
#include "data/ExportType.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneExpression.h"
#include "data/OrvaneVariable.h"

OrvaneAgiDataSource::OrvaneAgiDataSource() = default;

OrvaneAgiDataSource::~OrvaneAgiDataSource() {
  std::free(alias_);
  std::free(hostname_);
  std::free(database_);
  std::free(username_);
  std::free(password_);
  std::free(uri_);
  for (auto& entry : results_) delete entry.second;
}

void OrvaneAgiDataSource::replace(char*& member, const char* text) {
  StringTools::assign(member, text);
}

int OrvaneAgiDataSource::getType() const { return type_; }
void OrvaneAgiDataSource::setType(int type) { type_ = type; }

void OrvaneAgiDataSource::setType(const char* type) {
  if (type != nullptr && std::strcmp(type, "database") == 0) {
    type_ = DataSourceDatabase;
  } else if (type != nullptr && std::strcmp(type, "rest") == 0) {
    type_ = DataSourceRest;
  } else {
    type_ = DataSourceOther;
  }
}

int OrvaneAgiDataSource::getDriver() const { return driver_; }
void OrvaneAgiDataSource::setDriver(int driver) { driver_ = driver; }

void OrvaneAgiDataSource::setDriver(const char* driver) {
  if (driver != nullptr && std::strcmp(driver, "pgsql") == 0) {
    driver_ = DriverPostgreSQL;
  } else if (driver != nullptr && std::strcmp(driver, "mssql") == 0) {
    driver_ = DriverMSSQL;
  } else if (driver != nullptr && std::strcmp(driver, "mysql") == 0) {
    driver_ = DriverMySQL;
  } else {
    driver_ = DriverNone;
  }
}

int OrvaneAgiDataSource::getPort() const { return port_; }
void OrvaneAgiDataSource::setPort(int port) { port_ = port; }

void OrvaneAgiDataSource::setPort(const char* port) {
  if (port == nullptr) return;
  long long number = 0;
  for (const char* digit = port; *digit >= '0' && *digit <= '9'; ++digit) {
    number = number * 10 + (*digit - '0');
    if (number > INT_MAX) number = INT_MAX;
  }
  port_ = static_cast<int>(number);
}

const char* OrvaneAgiDataSource::getAlias() const { return alias_; }
void OrvaneAgiDataSource::setAlias(const char* alias) { replace(alias_, alias); }
const char* OrvaneAgiDataSource::getHostname() const { return hostname_; }
void OrvaneAgiDataSource::setHostname(const char* hostname) { replace(hostname_, hostname); }
const char* OrvaneAgiDataSource::getDatabase() const { return database_; }
void OrvaneAgiDataSource::setDatabase(const char* database) { replace(database_, database); }
const char* OrvaneAgiDataSource::getUsername() const { return username_; }
void OrvaneAgiDataSource::setUsername(const char* username) { replace(username_, username); }
const char* OrvaneAgiDataSource::getPassword() const { return password_; }
void OrvaneAgiDataSource::setPassword(const char* password) { replace(password_, password); }
const char* OrvaneAgiDataSource::getUri() const { return uri_; }
void OrvaneAgiDataSource::setUri(const char* uri) { replace(uri_, uri); }

bool OrvaneAgiDataSource::loadFromXML(xmlNodePtr node) {
  if (node == nullptr) return false;
  for (xmlAttrPtr attribute = node->properties; attribute != nullptr;
       attribute = attribute->next) {
    xmlChar* raw = xmlNodeListGetString(node->doc, attribute->children, 1);
    const char* text = reinterpret_cast<const char*>(raw);
    const char* name = reinterpret_cast<const char*>(attribute->name);
    bool known = true;
    if (std::strcmp(name, "alias") == 0) {
      setAlias(text);
    } else if (std::strcmp(name, "type") == 0) {
      setType(text);
    } else if (std::strcmp(name, "driver") == 0) {
      setDriver(text);
    } else if (std::strcmp(name, "hostname") == 0) {
      setHostname(text);
    } else if (std::strcmp(name, "database") == 0) {
      setDatabase(text);
    } else if (std::strcmp(name, "username") == 0) {
      setUsername(text);
    } else if (std::strcmp(name, "password") == 0) {
      setPassword(text);
    } else if (std::strcmp(name, "uri") == 0) {
      setUri(text);
    } else if (std::strcmp(name, "port") == 0) {
      setPort(text != nullptr ? text : "");
    } else {
      known = false;
    }
    xmlFree(raw);
    if (!known) return false;
  }
  return true;
}

bool OrvaneAgiDataSource::toXML(const char* /*path*/) { return false; }

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::execute(const char* sql) {
  if (sql == nullptr) return nullptr;
  std::string statement(sql);
  StringTools::trim(statement, " \r\n");
  switch (driver_) {
    case DriverPostgreSQL:
      return executeQueryPostgreSQL(statement.c_str());
    case DriverMSSQL:
      return executeQueryMSSQL(statement.c_str());
    case DriverMySQL:
      return executeQueryMySQL(statement.c_str());
    default:
      return nullptr;
  }
}

bool OrvaneAgiDataSource::executeQuery(const char* name, const char* sql) {
  if (name == nullptr || sql == nullptr) return false;
  OrvaneAgiDataSourceResult* result = execute(sql);
  if (result == nullptr) return false;
  return setResult(name, result);
}

bool OrvaneAgiDataSource::executeQueryRESTFul(const char* name, int method, const char* url,
                                              const OrvaneAgiRESTFul::Pairs& headers,
                                              const OrvaneAgiRESTFul::Pairs& parameters,
                                              const char* body) {
  if (name == nullptr || url == nullptr) return false;
  std::unique_ptr<OrvaneAgiDataSourceResult> result(
      OrvaneAgiRESTFul::request(method, url, headers, parameters, body));
  if (!result) return false;
  if (result->getText() == nullptr || result->getText()[0] == '\0') return true;
  if (!result->changeTypeToJson()) return false;
  return setResult(name, result.release());
}

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::getResult(const char* name) {
  if (name == nullptr) return nullptr;
  auto found = results_.find(name);
  return found == results_.end() ? nullptr : found->second;
}

bool OrvaneAgiDataSource::setResult(const char* name, OrvaneAgiDataSourceResult* result) {
  if (name == nullptr || result == nullptr) return false;
  OrvaneAgiDataSourceResult*& kept = results_[name];
  if (kept != result) {
    delete kept;
    kept = result;
  }
  return true;
}

namespace {

// The one distinct reference of a text, or NULL (the expression is kept in
// `holder`).
OrvaneVariable* singleReference(const char* reference, std::unique_ptr<OrvaneExpression>& holder) {
  holder.reset(OrvaneExpression::load(reference));
  if (!holder || holder->getVariables().size() != 1) return nullptr;
  return holder->getVariables().begin()->second;
}

}  // namespace

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::getResultByCollection(const char* reference,
                                                                      std::string& path) {
  std::unique_ptr<OrvaneExpression> expression;
  OrvaneVariable* variable = singleReference(reference, expression);
  if (variable == nullptr) return nullptr;
  if (variable->getGroup() != nullptr) {
    path = variable->getField();
    return getResult(variable->getGroup());
  }
  path.clear();
  return getResult(variable->getField());
}

int OrvaneAgiDataSource::countQueryRESTFul(const char* reference) {
  std::string path;
  OrvaneAgiDataSourceResult* result = getResultByCollection(reference, path);
  if (result == nullptr) return -1;
  int count = result->count(path.c_str());
  return count < 0 ? -1 : count;
}

bool OrvaneAgiDataSource::extractQueryRESTFul(const char* reference, const char* variable) {
  if (reference == nullptr || variable == nullptr) return false;
  std::unique_ptr<OrvaneExpression> expression(OrvaneExpression::load(reference));
  if (!expression) return false;
  if (expression->getVariables().size() != 1) return true;
  OrvaneVariable* found = expression->getVariables().begin()->second;
  OrvaneAgiDataSourceResult* result = getResult(found->getGroup());
  if (result == nullptr) return false;
  return result->extract(found->getField(), ExportString) != nullptr;
}

bool OrvaneAgiDataSource::extractResultRESTFul(const char* reference, int index,
                                               std::string& out) {
  std::string path;
  OrvaneAgiDataSourceResult* result = getResultByCollection(reference, path);
  if (result == nullptr) return false;
  const char* text = result->extract(path.c_str(), ExportAny);
  if (text == nullptr) return false;
  Json::Reader reader;
  Json::Value parsed;
  // The reader throws on nesting deeper than it takes: a parse failure too.
  try {
    if (!reader.parse(text, parsed, true)) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (!parsed.isArray() || index < 0) return false;
  Json::FastWriter writer;
  if (static_cast<Json::ArrayIndex>(index) >= parsed.size()) {
    out = writer.write(Json::Value());
  } else {
    out = writer.write(parsed[static_cast<Json::ArrayIndex>(index)]);
  }
  return true;
}
