/*
 * Fills an OrvaneAgiRESTFul request from an XML element: its method and url attributes, its text
 * as the body, and child headers and parameters lists of field/value pairs. Any unexpected child
 * or attribute makes the load return false, though whatever was set on the request before that
 * point stays set.
 */
#include "data/RestRequestLoader.h"

#include "agi/OwnedText.h"
#include "agi/XmlTools.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/XmlElementReader.h"

bool RestRequestLoader::loadHeaders(xmlNodePtr node, OrvaneAgiRESTFul& request) {
  return loadPairs(node, "header", true, request);
}

bool RestRequestLoader::loadParameters(xmlNodePtr node, OrvaneAgiRESTFul& request) {
  return loadPairs(node, "parameter", false, request);
}

bool RestRequestLoader::loadPairs(xmlNodePtr node, const char* childName, bool headers,
                                  OrvaneAgiRESTFul& request) {
  if (node == nullptr) return false;
  // Only element nodes are visited; the getElementNode calls step over the nodes between them.
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    // Every element child must carry this name, compared without regard to case; a different one
    // fails the whole list instead of being skipped.
    if (xmlStrcasecmp(child->name, BAD_CAST childName) != 0) return false;
    OwnedText field;
    OwnedText value;
    for (xmlAttrPtr attribute = child->properties; attribute != nullptr;
         attribute = attribute->next) {
      bool isField = XmlElementReader::nameIs(attribute, "field");
      // Only field and value attributes are allowed; any other attribute fails the list.
      if (!isField && !XmlElementReader::nameIs(attribute, "value")) return false;
      OwnedText text = XmlElementReader::attributeValue(child, attribute);
      // A repeated attribute overwrites the earlier one, while a null value leaves the earlier one
      // in place.
      if (!text.isNull()) (isField ? field : value) = text;
    }
    // Each entry needs both parts; entries before a broken one have already been applied to the
    // request.
    if (field.isNull() || value.isNull()) return false;
    if (headers) {
      request.setHeader(field.get(), value.get());
    } else {
      request.setParameter(field.get(), value.get());
    }
  }
  return true;
}

bool RestRequestLoader::load(xmlNodePtr node, OrvaneAgiRESTFul& request) {
  if (node == nullptr) return false;
  static const XmlElementReader::Attribute<OrvaneAgiRESTFul> kAttributes[] = {
      {"method", &OrvaneAgiRESTFul::setMethod},
      {"url", &OrvaneAgiRESTFul::setUrl},
  };
  if (!XmlElementReader::loadAttributes(node, request, kAttributes, XmlElementReader::EmptyAsNull)) {
    return false;
  }
  // The body is set only when the element yields content; otherwise the request's body is left
  // untouched.
  const OwnedText content = XmlElementReader::content(node);
  if (!content.isNull()) request.setBody(content.get());
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    bool loaded = false;
    if (XmlElementReader::nameIs(child, "headers")) {
      loaded = loadHeaders(child, request);
    } else if (XmlElementReader::nameIs(child, "parameters")) {
      loaded = loadParameters(child, request);
    }
    // A child that is neither headers nor parameters leaves loaded false and fails the load;
    // several headers or parameters elements are each loaded in turn.
    if (!loaded) return false;
  }
  return true;
}
