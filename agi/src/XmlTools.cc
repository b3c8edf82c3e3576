/*
 * Finds an AGI template file, first in the working directory and then in the system template
 * directory, and parses it with libxml2. The document is returned only when its root element is
 * orvane-agi. Every failure raises OrvaneAgiException with code 409. The node helpers skip
 * non-element siblings and copy an element's text out of libxml2's memory.
 */
#include "agi/XmlTools.h"

#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "agi/OrvaneAgiException.h"

xmlNodePtr XmlTools::getElementNode(xmlNodePtr node) {
  while (node != nullptr && node->type != XML_ELEMENT_NODE) node = node->next;
  return node;
}

char* XmlTools::getElementContent(xmlNodePtr node) {
  if (node == nullptr) return nullptr;
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return nullptr;
  char* copy = nullptr;
  // Empty content also gives null. A non-null result comes from strdup and must be released with
  // free().
  if (content[0] != '\0') copy = strdup(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return copy;
}

std::string XmlTools::lookupPath(const char* name) {
  if (name == nullptr) name = "";
  char path[1024];
  // A name that holds a dot is taken as a full file name. Otherwise ".xml" is appended. The
  // fallback directory always appends ".xml", and that path is returned without being checked.
  if (std::strchr(name, '.') != nullptr) {
    std::snprintf(path, sizeof(path), "./%s", name);
  } else {
    std::snprintf(path, sizeof(path), "./%s.xml", name);
  }
  FILE* file = std::fopen(path, "r");
  if (file != nullptr) {
    std::fclose(file);
  } else {
    std::snprintf(path, sizeof(path), "/etc/vexorn/orvane/agi/template/%s.xml", name);
  }
  return path;
}

namespace {
void cleanupParser() {
  xmlCleanupParser();
  xmlMemoryDump();
}
}  // namespace

void XmlTools::initParser() {
  // xmlInitParser runs on every call, but the exit-time cleanup is registered only once.
  static bool initialised = false;
  xmlInitParser();
  if (!initialised) {
    initialised = true;
    std::atexit(cleanupParser);
  }
}

xmlDocPtr XmlTools::readAgiFile(const char* name, std::string& path) {
  if (name == nullptr) throw OrvaneAgiException(409, "Filename is null");
  // The path is assigned before parsing, so the caller knows which file was tried even when an
  // exception follows.
  path = lookupPath(name);
  initParser();
  xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (document == nullptr) throw OrvaneAgiException(409, "Failure on read %s", path.c_str());
  xmlNodePtr root = xmlDocGetRootElement(document);
  if (root == nullptr) {
    xmlFreeDoc(document);
    throw OrvaneAgiException(409, "Failure on load xml root from %s", path.c_str());
  }
  if (std::strcmp(reinterpret_cast<const char*>(root->name), "orvane-agi") != 0) {
    // The exception is built before the document is freed, because root->name is memory owned by
    // the document.
    OrvaneAgiException failure(409, "Expected root node orvane-agi, but found <%s>\r\n",
                               reinterpret_cast<const char*>(root->name));
    xmlFreeDoc(document);
    throw failure;
  }
  return document;
}
