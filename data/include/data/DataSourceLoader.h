#ifndef ORVANE_DATA_DATASOURCELOADER_H
#define ORVANE_DATA_DATASOURCELOADER_H

#include <libxml/tree.h>

class OrvaneAgiDataSource;

// Reads a data source from its template element.
class DataSourceLoader final {
 public:
  // Reads the attributes of a data-source element (alias, type, driver,
  // hostname, database, username, password, uri, port); an empty value sets
  // NULL, an empty port 0. False for a NULL node and at the first attribute
  // of another name (those read before it stay set).
  static bool load(xmlNodePtr node, OrvaneAgiDataSource& source);
};

#endif
