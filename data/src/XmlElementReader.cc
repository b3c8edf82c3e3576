/*
 * Turns libxml2 nodes into OwnedText: attribute values and element content are wrapped in
 * OwnedText before the library's buffers are released by unique_ptr deleters, and name checks
 * compare exactly.
 */
#include "data/XmlElementReader.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "agi/XmlTools.h"

namespace {

struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
struct CFree {
  void operator()(char* text) const { std::free(text); }
};

}  // namespace

OwnedText XmlElementReader::attributeValue(xmlNodePtr node, xmlAttrPtr attribute) {
  // xmlNodeListGetString joins the attribute's child nodes into one text with entities
  // substituted; xmlFree releases it after the OwnedText is built.
  std::unique_ptr<xmlChar, XmlFree> text(xmlNodeListGetString(node->doc, attribute->children, 1));
  return OwnedText(reinterpret_cast<const char*>(text.get()));
}

bool XmlElementReader::nameIs(xmlNodePtr node, const char* name) {
  return std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool XmlElementReader::nameIs(xmlAttrPtr attribute, const char* name) {
  return std::strcmp(reinterpret_cast<const char*>(attribute->name), name) == 0;
}

OwnedText XmlElementReader::content(xmlNodePtr node) {
  // This buffer is released with std::free, not xmlFree.
  std::unique_ptr<char, CFree> text(XmlTools::getElementContent(node));
  return OwnedText(text.get());
}
