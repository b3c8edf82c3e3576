#ifndef ORVANE_AGI_ABSTRACTXMLPARSER_H
#define ORVANE_AGI_ABSTRACTXMLPARSER_H

#include <libxml/tree.h>

// Interface of every class read from an XML element. Nothing in the suite
// writes XML: every toXML returns false.
class AbstractXmlParser {
 public:
  virtual bool loadFromXML(xmlNodePtr node) = 0;
  virtual bool toXML(const char* path) = 0;

 protected:
  // Objects are never deleted as parsers.
  ~AbstractXmlParser() = default;
};

#endif
