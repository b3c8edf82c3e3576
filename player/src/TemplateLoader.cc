#include "player/TemplateLoader.h"

#include <libxml/parser.h>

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
    std::string path;
    document = XmlTools::readAgiFile(name, path);
    agiTemplate = new OrvaneAgiTemplate();
    if (!agiTemplate->loadFromXML(xmlDocGetRootElement(document))) {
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
