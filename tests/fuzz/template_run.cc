// Templates: the input is a template file, loaded as the player loads it,
// then played on a call in the console emulator with a robot answering its
// inputs. The data sources are dropped before the run (no database or
// service is reached; query and rest steps fail as with a source that does
// not exist).
#include <libxml/parser.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "BoundedConsole.h"
#include "TempDirectory.h"
#include "agi/OrvaneAgiEmulator.h"
#include "player/OrvaneAgiPlayer.h"
#include "player/OrvaneAgiTemplate.h"
#include "player/TemplateLoader.h"

namespace {

const char* const kRobot =
    "<orvane-agi><inputs><input variable=\"choice\" value=\"1\"/>"
    "<input variable=\"document\" value=\"12345\"/></inputs>"
    "<agis><agi variable=\"agi_callerid\" value=\"5511999\"/>"
    "<agi variable=\"agi_uniqueid\" value=\"1700000000.1\"/>"
    "<agi variable=\"agi_version\" value=\"13.2.0\"/></agis></orvane-agi>";

// The player bounds a run's passes and hand-overs; the call is ended once
// the emulator has printed this many characters, whatever the steps print,
// which keeps the runs of a fuzzer short.
const size_t kPrinted = 16 * 1024;

// Whether an attribute at or below the node reads "logger".
bool namesLogger(xmlNodePtr node) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
      xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
      const bool logger = value != nullptr && std::strcmp(reinterpret_cast<const char*>(value), "logger") == 0;
      xmlFree(value);
      if (logger) return true;
    }
    if (namesLogger(node->children)) return true;
  }
  return false;
}

// A logger step appends to any file its template names: templates that may
// hold one are loaded but not played.
bool mayHoldLogger(const uint8_t* data, size_t size) {
  xmlDocPtr document = xmlReadMemory(reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr,
                                     nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (document == nullptr) return true;
  const bool logger = namesLogger(xmlDocGetRootElement(document));
  xmlFreeDoc(document);
  return logger;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Templates and robot files are found relative to the working folder.
  static TempDirectory scratch(TempDirectory::Enter);
  static const std::string robot = scratch.write("robot.xml", kRobot);
  scratch.write("template.xml", std::string(reinterpret_cast<const char*>(data), size));

  std::unique_ptr<OrvaneAgiTemplate> agiTemplate(TemplateLoader::getInstance()->fromXml("template"));
  if (agiTemplate == nullptr || mayHoldLogger(data, size)) return 0;
  agiTemplate->setDataSources(OrvaneAgiTemplate::DataSources());

  BoundedConsole console(kPrinted);
  OrvaneAgiEmulator agi(console.stream());
  console.ends(agi);
  agi.loadRobot("robot");
  agi.appendArgument("template");
  agi.appendArgument("first argument");
  OrvaneAgiPlayer player;
  player.execute(&agi, agiTemplate.get());
  return 0;
}
