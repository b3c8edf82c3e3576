/*
 * Holds one data source's connection settings and the named results of its statements and REST
 * requests. Texts from configuration become type, driver and port codes. execute trims a statement
 * and passes it to the driver's executor. executeQuery and executeQueryRESTFul first drop the
 * result already stored under a name, then store the new one in results_, which owns it.
 * References are parsed as expressions with exactly one variable, whose group or field names a
 * stored result for the count and extract methods.
 */
#include "data/OrvaneAgiDataSource.h"

#include <cstring>
#include <memory>

#include "agi/NumberTools.h"
#include "agi/StringTools.h"
#include "data/ExportType.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneExpression.h"
#include "data/OrvaneVariable.h"

int OrvaneAgiDataSource::getType() const { return type_; }
void OrvaneAgiDataSource::setType(int type) { type_ = type; }

// Matching is exact and case-sensitive, so null or any other text, such as "REST", becomes
// DataSourceOther.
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

// A null or unknown driver name becomes DriverNone, for which execute runs nothing and returns
// nullptr.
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

// A null text leaves the port unchanged; any other text is read by readDigits.
void OrvaneAgiDataSource::setPort(const char* port) {
  if (port == nullptr) return;
  port_ = NumberTools::readDigits(port);
}

const char* OrvaneAgiDataSource::getAlias() const { return alias_.get(); }
void OrvaneAgiDataSource::setAlias(const char* alias) { alias_.set(alias); }
const char* OrvaneAgiDataSource::getHostname() const { return hostname_.get(); }
void OrvaneAgiDataSource::setHostname(const char* hostname) { hostname_.set(hostname); }
const char* OrvaneAgiDataSource::getDatabase() const { return database_.get(); }
void OrvaneAgiDataSource::setDatabase(const char* database) { database_.set(database); }
const char* OrvaneAgiDataSource::getUsername() const { return username_.get(); }
void OrvaneAgiDataSource::setUsername(const char* username) { username_.set(username); }
const char* OrvaneAgiDataSource::getPassword() const { return password_.get(); }
void OrvaneAgiDataSource::setPassword(const char* password) { password_.set(password); }
const char* OrvaneAgiDataSource::getUri() const { return uri_.get(); }
void OrvaneAgiDataSource::setUri(const char* uri) { uri_.set(uri); }

// Unlike setPort(const char*), a null text here still sets the port, to whatever readDigits makes
// of an empty text.
void OrvaneAgiDataSource::setPortText(const char* port) { setPort(port != nullptr ? port : ""); }

namespace {

// Any 2xx code, such as 204, counts as success; 199 and 300 do not.
bool isSuccess(int status) { return status >= 200 && status <= 299; }

}  // namespace

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::execute(const char* sql) {
  if (sql == nullptr) return nullptr;
  std::string statement(sql);
  // Spaces, carriage returns and newlines at either end are removed before the driver sees the
  // text; tabs stay.
  StringTools::trim(statement, " \r\n");
  switch (driver_) {
    case DriverPostgreSQL:
      return executeQueryPostgreSQL(statement.c_str());
    case DriverMSSQL:
      return executeQueryMSSQL(statement.c_str());
    case DriverMySQL:
      return executeQueryMySQL(statement.c_str());
    default:
      // A source with no known driver runs no SQL.
      return nullptr;
  }
}

bool OrvaneAgiDataSource::executeQuery(const char* name, const char* sql) {
  if (name == nullptr || sql == nullptr) return false;
  // As for a request: a failed statement leaves no earlier result under the
  // name, so a reference never reads another statement's row.
  results_.erase(name);
  std::unique_ptr<OrvaneAgiDataSourceResult> result(execute(sql));
  if (!result) return false;
  // name and result are both non-null here, so setResult takes ownership and cannot refuse.
  return setResult(name, result.release());
}

bool OrvaneAgiDataSource::executeQueryRESTFul(const char* name, int method, const char* url,
                                              const OrvaneAgiRESTFul::Pairs& headers,
                                              const OrvaneAgiRESTFul::Pairs& parameters,
                                              const char* body) {
  if (name == nullptr || url == nullptr) return false;
  // Whatever this request gives, the reply of an earlier one is gone: a
  // reference to the name never reads another request's answer.
  results_.erase(name);
  std::unique_ptr<OrvaneAgiDataSourceResult> result(
      OrvaneAgiRESTFul::request(method, url, headers, parameters, body));
  if (!result) return false;
  // A reply without text stores nothing under the name, yet succeeds for a 2xx code such as 204.
  if (!result->hasText()) return isSuccess(result->getCode());
  // Text that cannot become JSON fails. The unique_ptr frees the result, and the name stays empty.
  if (!result->changeTypeToJson()) return false;
  return setResult(name, result.release());
}

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::getResult(const char* name) {
  if (name == nullptr) return nullptr;
  auto found = results_.find(name);
  return found == results_.end() ? nullptr : found->second.get();
}

bool OrvaneAgiDataSource::setResult(const char* name, OrvaneAgiDataSourceResult* result) {
  if (name == nullptr || result == nullptr) return false;
  // operator[] creates an empty slot for a new name.
  std::unique_ptr<OrvaneAgiDataSourceResult>& kept = results_[name];
  // Storing the pointer already held is a no-op. Resetting a unique_ptr to its own pointer would
  // delete the live result.
  if (kept.get() != result) kept.reset(result);
  return true;
}

namespace {

// The one distinct reference of a text, or NULL (the expression is kept in
// `holder`).
OrvaneVariable* singleReference(const char* reference, std::unique_ptr<OrvaneExpression>& holder) {
  // The caller's holder keeps the expression alive, because the returned variable belongs to it.
  holder.reset(OrvaneExpression::load(reference));
  // An expression that fails to load, or one with zero or several variables, gives NULL.
  if (!holder || holder->getVariables().size() != 1) return nullptr;
  return holder->getVariables().begin()->second.get();
}

}  // namespace

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::getResultByCollection(const char* reference,
                                                                      std::string& path) {
  std::unique_ptr<OrvaneExpression> expression;
  OrvaneVariable* variable = singleReference(reference, expression);
  if (variable == nullptr) return nullptr;
  // With a group, the group names the stored result and the field becomes the path inside it.
  // Without one, the field alone names the result and the path is cleared.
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
  // An unknown or malformed reference answers -1.
  if (result == nullptr) return -1;
  int count = result->count(path.c_str());
  // Any negative count collapses to -1, the same answer as an unknown reference.
  return count < 0 ? -1 : count;
}

bool OrvaneAgiDataSource::extractQueryRESTFul(const char* reference, const char* variable) {
  if (reference == nullptr || variable == nullptr) return false;
  std::unique_ptr<OrvaneExpression> expression(OrvaneExpression::load(reference));
  if (!expression) return false;
  // A reference with zero or several variables is treated as nothing to extract and succeeds.
  if (expression->getVariables().size() != 1) return true;
  const OrvaneVariable* found = expression->getVariables().begin()->second.get();
  // Only the group names the result here. A reference without a group looks up a null name, and
  // getResult answers that with nullptr.
  OrvaneAgiDataSourceResult* result = getResult(found->getGroup());
  if (result == nullptr) return false;
  return result->extract(found->getField(), ExportString) != nullptr;
}

bool OrvaneAgiDataSource::extractResultRESTFul(const char* reference, int index,
                                               std::string& out) {
  std::string path;
  OrvaneAgiDataSourceResult* result = getResultByCollection(reference, path);
  if (result == nullptr) return false;
  // The field part of the reference selects the collection; element alone judges whether index is
  // in range.
  return result->element(path.c_str(), index, out);
}
