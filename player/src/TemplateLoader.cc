/*
 * Loads a template from an XML file through a lazily created shared loader, handing back an owned
 * template, or NULL when reading or loading fails.
 */
#include "player/TemplateLoader.h"

#include <libxml/parser.h>

#include <exception>
#include <memory>
#include <string>

#include "agi/OrvaneAgiException.h"
#include "agi/XmlTools.h"

TemplateLoader* TemplateLoader::instance = nullptr;

TemplateLoader::TemplateLoader() = default;

TemplateLoader::~TemplateLoader() {
  // The shared pointer is cleared only when it points here, so getInstance makes a fresh loader
  // after this one is deleted.
  if (instance == this) instance = nullptr;
}

TemplateLoader* TemplateLoader::getInstance() {
  if (instance == nullptr) instance = new TemplateLoader();
  return instance;
}

namespace {

// Lets unique_ptr free the parsed document with xmlFreeDoc once loading is over.
struct DocumentFree {
  void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
};

}  // namespace

OrvaneAgiTemplate* TemplateLoader::fromXml(const char* name) {
  try {
    std::string path;
    std::unique_ptr<xmlDoc, DocumentFree> document(XmlTools::readAgiFile(name, path));
    auto agiTemplate = std::make_unique<OrvaneAgiTemplate>();
    if (!agiTemplate->loadFromXML(xmlDocGetRootElement(document.get()))) {
      throw OrvaneAgiException(409, "Failure on load Orvane Agi Template");
    }
    agiTemplate->setFilename(path.c_str());
    return agiTemplate.release();
  } catch (const std::exception&) {
    return nullptr;
  }
}
