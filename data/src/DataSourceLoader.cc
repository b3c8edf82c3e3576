/*
 * Fills one data source from the attributes of one XML element by handing each listed attribute's
 * text to its setter. The reader is told EmptyAsNull; the table decides which attributes are read.
 */
#include "data/DataSourceLoader.h"

#include "data/OrvaneAgiDataSource.h"
#include "data/XmlElementReader.h"

bool DataSourceLoader::load(xmlNodePtr node, OrvaneAgiDataSource& source) {
  // A missing element loads nothing and fails.
  if (node == nullptr) return false;
  // Built once per process. Port goes through setPortText, so a missing port attribute still
  // resets the port.
  static const XmlElementReader::Attribute<OrvaneAgiDataSource> kAttributes[] = {
      {"alias", &OrvaneAgiDataSource::setAlias},
      {"type", &OrvaneAgiDataSource::setType},
      {"driver", &OrvaneAgiDataSource::setDriver},
      {"hostname", &OrvaneAgiDataSource::setHostname},
      {"database", &OrvaneAgiDataSource::setDatabase},
      {"username", &OrvaneAgiDataSource::setUsername},
      {"password", &OrvaneAgiDataSource::setPassword},
      {"uri", &OrvaneAgiDataSource::setUri},
      {"port", &OrvaneAgiDataSource::setPortText},
  };
  return XmlElementReader::loadAttributes(node, source, kAttributes, XmlElementReader::EmptyAsNull);
}
