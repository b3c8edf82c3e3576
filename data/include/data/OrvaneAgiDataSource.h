#ifndef ORVANE_DATA_ORVANEAGIDATASOURCE_H
#define ORVANE_DATA_ORVANEAGIDATASOURCE_H

#include <map>
#include <memory>
#include <string>

#include "agi/OwnedText.h"
#include "data/DataSourceDriver.h"
#include "data/DataSourceType.h"
#include "data/OrvaneAgiRESTFul.h"

#include "data/OrvaneAgiDataSourceResult.h"

// A named SQL or REST source of data. It keeps the results of its queries
// under names and owns them; results returned by getResult and
// getResultByCollection stay owned by the source.
//
// SQL statements run on a fresh connection each (PostgreSQL, MS SQL Server
// or MySQL/MariaDB); failures are reported as notices through
// DebuggerTools. A REST source holds its base URL in the hostname.
class OrvaneAgiDataSource final {
 public:
  typedef std::map<std::string, std::unique_ptr<OrvaneAgiDataSourceResult>> Results;

  OrvaneAgiDataSource() = default;
  OrvaneAgiDataSource(const OrvaneAgiDataSource&) = delete;
  OrvaneAgiDataSource& operator=(const OrvaneAgiDataSource&) = delete;

  // A DataSourceType code; the text form takes "database" and "rest".
  int getType() const;
  void setType(int type);
  void setType(const char* type);
  // A DataSourceDriver code; the text form takes "pgsql", "mssql", "mysql".
  int getDriver() const;
  void setDriver(int driver);
  void setDriver(const char* driver);
  // The text form takes the leading decimal digits; NULL leaves the port.
  int getPort() const;
  void setPort(int port);
  void setPort(const char* port);
  // The text form of the "port" attribute: as setPort, but NULL is 0.
  void setPortText(const char* port);

  const char* getAlias() const;
  void setAlias(const char* alias);
  const char* getHostname() const;
  void setHostname(const char* hostname);
  const char* getDatabase() const;
  void setDatabase(const char* database);
  const char* getUsername() const;
  void setUsername(const char* username);
  const char* getPassword() const;
  void setPassword(const char* password);
  const char* getUri() const;
  void setUri(const char* uri);

  // Runs one statement (blanks and line ends trimmed) on the configured
  // driver: a new tabular result with the first row (the caller deletes
  // it), or NULL.
  OrvaneAgiDataSourceResult* execute(const char* sql);
  // execute and keep the result under the name.
  bool executeQuery(const char* name, const char* sql);
  // Performs one HTTP request and keeps its JSON reply under the name,
  // whatever its status. The result kept under the name before is dropped
  // first, so after a failure, or a reply with an empty body, the name
  // holds nothing. An empty body is true for a 2xx status and false for
  // any other; a body that is not JSON, or holds more values than
  // JsonValueCount::kMaximumValues, is false.
  bool executeQueryRESTFul(const char* name, int method, const char* url,
                           const OrvaneAgiRESTFul::Pairs& headers,
                           const OrvaneAgiRESTFul::Pairs& parameters, const char* body);

  // A kept result, or NULL.
  OrvaneAgiDataSourceResult* getResult(const char* name);
  // Keeps a result under a name, taking ownership; an earlier result of that
  // name is deleted. False (and nothing taken) for a NULL name or result.
  bool setResult(const char* name, OrvaneAgiDataSourceResult* result);

  // The kept result a single _${group.field} reference names (by its group,
  // or its whole name without a group) and the path within it (the field,
  // or the empty text without a group); NULL otherwise.
  OrvaneAgiDataSourceResult* getResultByCollection(const char* reference, std::string& path);
  // Element count of the array a reference names, or -1.
  int countQueryRESTFul(const char* reference);
  // Whether the string a single reference names exists; true for a text
  // that does not hold exactly one reference.
  bool extractQueryRESTFul(const char* reference, const char* variable);
  // Element `index` of the array a reference names, as compact JSON
  // followed by "\n" ("null\n" past the end).
  bool extractResultRESTFul(const char* reference, int index, std::string& out);

  // The three SQL drivers; each takes a trimmed statement and returns a new
  // tabular result or NULL after a notice.
  OrvaneAgiDataSourceResult* executeQueryPostgreSQL(const char* sql);
  OrvaneAgiDataSourceResult* executeQueryMySQL(const char* sql);
  OrvaneAgiDataSourceResult* executeQueryMSSQL(const char* sql);

 private:
  int type_ = DataSourceUnset;
  OwnedText alias_;
  int driver_ = DriverNone;
  OwnedText hostname_;
  OwnedText database_;
  OwnedText username_;
  OwnedText password_;
  OwnedText uri_;
  int port_ = 0;
  Results results_;
};

#endif
