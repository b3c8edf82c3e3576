// The AGI channel as Asterisk feeds it: the environment block, then one
// reply line (or a multi-line failure reply) per command. The AGI object
// reads the environment (or refuses one beyond its bounds), then runs the
// operations that evaluate replies in turn until the input is used up.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "agi/OrvaneAgi.h"
#include "agi/OrvaneAgiException.h"
#include "agi/OrvaneAgiResponse.h"

namespace {

// Each operation reads at least one reply; this only keeps an input made of
// empty lines from running long.
const int kMaximumOperations = 512;

void freeText(char* text) { std::free(text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  std::unique_ptr<OrvaneAgi> created;
  try {
    created.reset(new OrvaneAgi(in, out));
  } catch (const OrvaneAgiException&) {
    // An environment block beyond its bounds: the program ends here.
    return 0;
  }
  OrvaneAgi& agi = *created;
  agi.getAsteriskVersion();
  agi.getAsteriskVariable("agi_callerid");
  for (int operation = 0; operation < kMaximumOperations && in.peek() != std::char_traits<char>::eof();
       ++operation) {
    switch (operation % 6) {
      case 0:
        freeText(agi.getVariable("CALLERID(name)"));
        break;
      case 1:
        freeText(agi.input("choice", 4, 5, "menu", 1));
        break;
      case 2: {
        std::string keys;
        agi.getDtmf(keys, 4, 5, '#');
        break;
      }
      case 3:
        std::unique_ptr<OrvaneAgiResponse>(agi.evaluate("GET DATA %s %d %d", "prompt", 5000, 4));
        break;
      case 4:
        agi.answer();
        break;
      case 5:
        agi.goTo("default", "100", "1");
        break;
    }
    out.str(std::string());
  }
  return 0;
}
