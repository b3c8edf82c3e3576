/*
 * Reads the db_servers fixture's settings file of key=value lines, anew on each call, and picks
 * the fields of one server by a key prefix such as "pgsql.". Each public getter only names its
 * prefix.
 */
#include "DbServers.h"

#include <fstream>
#include <map>
#include <stdexcept>

#ifndef ORVANE_DB_SERVERS_SETTINGS
#error "ORVANE_DB_SERVERS_SETTINGS must name the fixture's settings file"
#endif

std::string DbServers::settingsPath() { return ORVANE_DB_SERVERS_SETTINGS; }

// Only whether the file opens, not whether it holds the keys that read needs.
bool DbServers::available() { return std::ifstream(settingsPath()).good(); }

DbServerSettings DbServers::postgresql() { return read("pgsql."); }

DbServerSettings DbServers::mysql() { return read("mysql."); }

DbServerSettings DbServers::postgresqlOtherQuoting() { return read("pgsql_other."); }

DbServerSettings DbServers::mysqlOtherQuoting() { return read("mysql_other."); }

DbServerSettings DbServers::postgresqlSjisSession() { return read("pgsql_sjis."); }

DbServerSettings DbServers::mysqlGbkSession() { return read("mysql_gbk."); }

DbServerSettings DbServers::mysqlLatin1Session() { return read("mysql_latin1."); }

DbServerSettings DbServers::postgresqlBehindPooler() { return read("pgsql_pooled."); }
DbServerSettings DbServers::postgresqlBehindSessionPooler() { return read("pgsql_session."); }
DbServerSettings DbServers::postgresqlBehindTransactionPooler() { return read("pgsql_transaction."); }

DbServerSettings DbServers::read(const std::string& prefix) {
  std::ifstream file(settingsPath());
  if (!file) {
    throw std::runtime_error("no database server settings in " + settingsPath() +
                             " (does the test require the db_servers fixture?)");
  }
  std::map<std::string, std::string> values;
  std::string line;
  // Lines without '=' are skipped, a repeated key keeps its last value, and everything after the
  // first '=' is the value, so a password may hold '=' or blanks.
  while (std::getline(file, line)) {
    std::string::size_type equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  DbServerSettings settings;
  // A missing text key reads as an empty string, because operator[] inserts it.
  settings.host = values[prefix + "host"];
  settings.user = values[prefix + "user"];
  settings.password = values[prefix + "password"];
  settings.database = values[prefix + "database"];
  try {
    // A missing or non-numeric port makes std::stoi throw, which is turned into an error naming
    // the key and the file.
    settings.port = std::stoi(values[prefix + "port"]);
  } catch (const std::exception&) {
    throw std::runtime_error("no " + prefix + "port in " + settingsPath());
  }
  return settings;
}
