// Templates: the input is a template file, loaded as the player loads it,
// then played on a call in the console emulator with a robot answering its
// inputs. The data sources are dropped before the run (no database or
// service is reached; query and rest steps fail as with a source that does
// not exist).
#include <libxml/parser.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "TempDirectory.h"
#include "agi/OrvaneAgiEmulator.h"
#include "agi/StringTools.h"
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

// The player bounds a run's passes and hand-overs; a pass with steps writes
// a verbose line before each step, and the call is ended after this many
// lines, which keeps the runs of a fuzzer short.
const int kVerboseLines = 256;

// The emulator of a call the caller ends after kVerboseLines verbose lines.
class BoundedEmulator final : public OrvaneAgiEmulator {
 public:
  explicit BoundedEmulator(std::ostream& out) : OrvaneAgiEmulator(out) {}

  void verbose(const char* format, ...) override ORVANE_PRINTF(2, 3) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    const std::string text = StringTools::vformat(format, args);
    va_end(args);
    OrvaneAgiEmulator::verbose("%s", text.c_str());
    if (++lines_ >= kVerboseLines) setTerminated(true);
  }

 private:
  int lines_ = 0;
};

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

  std::ostringstream console;
  BoundedEmulator agi(console);
  agi.loadRobot("robot");
  agi.appendArgument("template");
  agi.appendArgument("first argument");
  OrvaneAgiPlayer player;
  player.execute(&agi, agiTemplate.get());
  return 0;
}
