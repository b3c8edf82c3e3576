// The player's REST steps against the HTTP stand-in: a rest step, count and
// extract steps on its reply and a loop block over a collection of it,
// whose passes make requests of their own. The head lines of the input are
// the paths the steps name within the replies (up to four: the counted
// collection, the extracted value, the looped collection, the field of a
// looped element), the body lines are the service's replies (see
// ServiceReplies.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BoundedConsole.h"
#include "FuzzInput.h"
#include "HttpStandIn.h"
#include "ServiceReplies.h"
#include "TempDirectory.h"
#include "agi/OrvaneAgiEmulator.h"
#include "player/OrvaneAgiPlayer.h"
#include "player/OrvaneAgiTemplate.h"
#include "player/TemplateLoader.h"

namespace {

const char* const kRobot =
    "<orvane-agi><agis><agi variable=\"agi_callerid\" value=\"5511999990000\"/>"
    "<agi variable=\"agi_uniqueid\" value=\"1700000000.1\"/>"
    "<agi variable=\"agi_version\" value=\"18.20.0\"/></agis></orvane-agi>";

const char* const kPaths[] = {"items", "name", "items", "id"};
const size_t kReplies = 64;
// Loop passes print; the call ends once this much has been printed.
const size_t kPrinted = 16 * 1024;

// A path as text of an attribute or element.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string templateText(const std::string& baseUrl, const std::vector<std::string>& head) {
  std::string path[4];
  for (size_t n = 0; n < 4; ++n) path[n] = escaped(n < head.size() ? head[n] : kPaths[n]);
  return "<orvane-agi><data-sources><data-source alias=\"api\" type=\"rest\" hostname=\"" + baseUrl +
         "\"/></data-sources>"
         "<steps id=\"main\">"
         "<step type=\"rest\" data-source=\"api\" variable=\"r\" url=\"/client\"> </step>"
         "<step type=\"count\" data-source=\"api\" collection=\"_${r." + path[0] + "}\" variable=\"n\"/>"
         "<step type=\"extract\" data-source=\"api\" collection=\"_${r." + path[1] + "}\" variable=\"x\"/>"
         "<step type=\"verbose\">count=_${n} x=_${x} value=_${r." + path[1] + "}</step>"
         "<step type=\"redirect\">each</step></steps>"
         "<steps id=\"each\" loop=\"_${r." + path[2] + "}\" loop-variable=\"w\" data-source=\"api\" "
         "lessThan=\"_${each_loop_length}\" failure=\"done\">"
         "<step type=\"verbose\">item _${w." + path[3] + "} pass _${__attempt__}</step>"
         "<step type=\"rest\" data-source=\"api\" variable=\"d\" method=\"post\" url=\"/detail/_${w." + path[3] +
         "}\">{\"id\":\"_${w." + path[3] + "}\"}</step>"
         "<step type=\"count\" data-source=\"api\" collection=\"_${d." + path[0] + "}\" variable=\"m\"/>"
         "</steps>"
         "<steps id=\"done\"><step type=\"verbose\">done after _${each_loop_length}</step></steps>"
         "</orvane-agi>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Templates and robot files are found relative to the working folder.
  static TempDirectory scratch(TempDirectory::Enter);
  static const std::string robot = scratch.write("robot.xml", kRobot);
  const FuzzInput input(data, size);

  HttpStandIn service;
  enqueueReplies(service, input.body(), kReplies);
  scratch.write("template.xml", templateText(service.baseUrl(), input.head()));
  std::unique_ptr<OrvaneAgiTemplate> agiTemplate(TemplateLoader::getInstance()->fromXml("template"));
  if (agiTemplate == nullptr) return 0;

  BoundedConsole console(kPrinted);
  OrvaneAgiEmulator agi(console.stream());
  console.ends(agi);
  agi.loadRobot("robot");
  OrvaneAgiPlayer player;
  player.execute(&agi, agiTemplate.get());
  return 0;
}
