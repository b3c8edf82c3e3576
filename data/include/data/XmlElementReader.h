#ifndef ORVANE_DATA_XMLELEMENTREADER_H
#define ORVANE_DATA_XMLELEMENTREADER_H

#include <libxml/tree.h>

#include <cstddef>

#include "agi/OwnedText.h"

// Reading the elements of templates and request descriptions: names,
// attribute values with entities substituted, text content, and the
// attributes of an element through a table of names and setters.
class XmlElementReader final {
 public:
  // How an attribute whose value libxml2 gives as NULL reaches its setter.
  enum EmptyValue { EmptyAsNull, EmptyAsText };

  template <typename Object>
  struct Attribute {
    const char* name;
    void (Object::*set)(const char*);
  };

  // Hands every attribute of `node`, in document order, to the setter the
  // table names for it (exact, case-sensitive names). False at the first
  // attribute the table does not hold; those read before it stay set.
  template <typename Object, size_t N>
  static bool loadAttributes(xmlNodePtr node, Object& object, const Attribute<Object> (&table)[N],
                             EmptyValue empty) {
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
      const Attribute<Object>* entry = nullptr;
      for (const Attribute<Object>& candidate : table) {
        if (nameIs(attribute, candidate.name)) {
          entry = &candidate;
          break;
        }
      }
      if (entry == nullptr) return false;
      const OwnedText value = attributeValue(node, attribute);
      (object.*(entry->set))(empty == EmptyAsText ? value.str().c_str() : value.get());
    }
    return true;
  }

  // The attribute's text with entities substituted; NULL when libxml2 gives
  // none.
  static OwnedText attributeValue(xmlNodePtr node, xmlAttrPtr attribute);
  static bool nameIs(xmlNodePtr node, const char* name);
  static bool nameIs(xmlAttrPtr attribute, const char* name);
  // The element's whole text content as XmlTools::getElementContent reads
  // it; NULL when there is none or it is empty.
  static OwnedText content(xmlNodePtr node);
};

#endif
