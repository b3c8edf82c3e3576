#ifndef ORVANE_DATA_RESTREQUESTLOADER_H
#define ORVANE_DATA_RESTREQUESTLOADER_H

#include <libxml/tree.h>

class OrvaneAgiRESTFul;

// Reads an HTTP request from its template elements.
class RestRequestLoader final {
 public:
  // Read the "header" (respectively "parameter") children, each carrying
  // only the attributes "field" and "value", of the given element.
  static bool loadHeaders(xmlNodePtr node, OrvaneAgiRESTFul& request);
  static bool loadParameters(xmlNodePtr node, OrvaneAgiRESTFul& request);

  // Reads a whole request element: attributes "method" and "url", the text
  // content as body, children "headers" and "parameters".
  static bool load(xmlNodePtr node, OrvaneAgiRESTFul& request);

 private:
  static bool loadPairs(xmlNodePtr node, const char* childName, bool headers, OrvaneAgiRESTFul& request);
};

#endif
