/*
 * Shared helper for the driver tests: fills every connection setter of an OrvaneAgiDataSource,
 * with type "database" and the given alias and driver, from one DbServerSettings.
 */
#ifndef ORVANE_TESTS_DATA_SERVERSOURCE_H
#define ORVANE_TESTS_DATA_SERVERSOURCE_H

#include "DbServers.h"
#include "data/OrvaneAgiDataSource.h"

// Points a database data source at one of the throwaway servers.
inline void configure(OrvaneAgiDataSource& source, const char* alias, int driver,
                      const DbServerSettings& settings) {
  // The drivers' failure notices name the source by this alias, as in " in pg".
  source.setAlias(alias);
  source.setType("database");
  source.setDriver(driver);
  source.setHostname(settings.host.c_str());
  source.setPort(settings.port);
  source.setUsername(settings.user.c_str());
  source.setPassword(settings.password.c_str());
  source.setDatabase(settings.database.c_str());
}

#endif
