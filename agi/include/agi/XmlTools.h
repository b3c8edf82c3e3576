#ifndef ORVANE_AGI_XMLTOOLS_H
#define ORVANE_AGI_XMLTOOLS_H

#include <libxml/tree.h>

#include <string>

class XmlTools final {
 public:
  // First element node starting with `node` and following the sibling links.
  static xmlNodePtr getElementNode(xmlNodePtr node);
  // Malloc'ed copy of the node's text content (caller frees); NULL for a NULL
  // node and for a missing or empty content.
  static char* getElementContent(xmlNodePtr node);
  // Path of a robot or template file: "./<name>" for a name holding a '.',
  // "./<name>.xml" otherwise; when that cannot be opened, the installed
  // template folder "/etc/vexorn/orvane/agi/template/<name>.xml".
  static std::string lookupPath(const char* name);
  // Initialises libxml2 once per process; its global clean-up runs at exit.
  static void initParser();
  // Finds a robot or template file by name (lookupPath), parses it without
  // any parser message and checks that its root element is "orvane-agi".
  // Returns the document, which the caller frees with xmlFreeDoc, and sets
  // `path`; a failure throws OrvaneAgiException (409) and leaves nothing
  // to free.
  static xmlDocPtr readAgiFile(const char* name, std::string& path);
};

#endif
