#include "player/TemplateLoader.h"

#include <libxml/parser.h>

#include <cstring>
#include <exception>
#include <string>

#include "agi/OrvaneAgiException.h"
#include "agi/XmlTools.h"

TemplateLoader* TemplateLoader::instance = nullptr;

TemplateLoader::TemplateLoader() = default;

TemplateLoader::~TemplateLoader() {
  if (instance == this) instance = nullptr;
}

TemplateLoader* TemplateLoader::getInstance() {
  if (instance == nullptr) instance = new TemplateLoader();
  return instance;
}

OrvaneAgiTemplate* TemplateLoader::fromXml(const char* name) {
  xmlDocPtr document = nullptr;
  OrvaneAgiTemplate* agiTemplate = nullptr;
  try {
    if (name == nullptr) throw OrvaneAgiException(409, "Filename is null");
    const std::string path = XmlTools::lookupPath(name);
    // libxml2's global state is set up once and cleaned up at process end.
    XmlTools::initParser();
    document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) throw OrvaneAgiException(409, "Failure on read %s", path.c_str());
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root == nullptr) throw OrvaneAgiException(409, "Failure on load xml root from %s", path.c_str());
    if (std::strcmp(reinterpret_cast<const char*>(root->name), "orvane-agi") != 0) {
      throw OrvaneAgiException(409, "Expected root node orvane-agi, but found <%s>\r\n",
                               reinterpret_cast<const char*>(root->name));
    }
    agiTemplate = new OrvaneAgiTemplate();
    if (!agiTemplate->loadFromXML(root)) {
      throw OrvaneAgiException(409, "Failure on load Orvane Agi Template");
    }
    agiTemplate->setFilename(path.c_str());
  } catch (const std::exception&) {
    delete agiTemplate;
    agiTemplate = nullptr;
  }
  if (document != nullptr) xmlFreeDoc(document);
  return agiTemplate;
}
