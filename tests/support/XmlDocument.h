#ifndef ORVANE_TESTS_XMLDOCUMENT_H
#define ORVANE_TESTS_XMLDOCUMENT_H

#include <libxml/parser.h>

#include <string>

#include "agi/XmlTools.h"

// An XML document parsed from a test's text, freed with the object.
struct XmlDocument {
  xmlDocPtr document;
  explicit XmlDocument(const std::string& text) {
    XmlTools::initParser();
    document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "test.xml", nullptr, 0);
  }
  ~XmlDocument() { xmlFreeDoc(document); }
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  xmlNodePtr root() const { return xmlDocGetRootElement(document); }
};

#endif
