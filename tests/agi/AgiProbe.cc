// A minimal AGI program for process-level tests: performs the operations
// named by its arguments on the real AGI channel and reports each result
// on standard error, one line per operation.
//   answer | input:NAME | var:NAME | verbose:TEXT | set:NAME=VALUE |
//   saytime:TEXT | dtmf:MAX | jump:LABEL | goto:CONTEXT/EXTENSION/PRIORITY
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "agi/OrvaneAgi.h"

// Splits each argument at its first colon into an operation name and its text, runs the matching
// OrvaneAgi call in argument order, and writes one line per operation to standard error: the name,
// then 1 or 0 for success, the received text, or "(null)" when no value came. Texts returned by
// input and getVariable are released with free through unique_ptr. set splits its text at the
// first '=', goto at its first two '/' into context, extension and priority; dtmf reads at most
// the given number of keys, waiting 2000 and ending on '#'. An unknown name does nothing, and the
// program always exits with 0.
int main(int argc, char** argv) {
  std::unique_ptr<OrvaneAgi> agi(new OrvaneAgi());
  for (int i = 1; i < argc; ++i) {
    std::string op = argv[i];
    std::string::size_type colon = op.find(':');
    std::string name = op.substr(0, colon);
    std::string arg = colon == std::string::npos ? "" : op.substr(colon + 1);
    if (name == "answer") {
      std::fprintf(stderr, "answer %d\n", agi->answer() ? 1 : 0);
    } else if (name == "input" || name == "var") {
      const std::unique_ptr<char, decltype(&std::free)> value(
          name == "input" ? agi->input(arg.c_str(), 4, 5, "menu", 1) : agi->getVariable(arg.c_str()), &std::free);
      std::fprintf(stderr, "%s %s -> %s\n", name.c_str(), arg.c_str(), value != nullptr ? value.get() : "(null)");
    } else if (name == "verbose") {
      agi->verbose("%s", arg.c_str());
    } else if (name == "set") {
      std::string::size_type equals = arg.find('=');
      std::fprintf(stderr, "set %d\n",
                   agi->setVariable(arg.substr(0, equals).c_str(), arg.substr(equals + 1).c_str()) ? 1 : 0);
    } else if (name == "saytime") {
      std::fprintf(stderr, "saytime %d\n", agi->sayTime(arg.c_str()) ? 1 : 0);
    } else if (name == "dtmf") {
      std::string keys;
      bool ok = agi->getDtmf(keys, std::atoi(arg.c_str()), 2000, '#');
      std::fprintf(stderr, "dtmf %d %s\n", ok ? 1 : 0, keys.c_str());
    } else if (name == "jump") {
      std::fprintf(stderr, "jump %d\n", agi->jump(arg.c_str()) ? 1 : 0);
    } else if (name == "goto") {
      const std::string::size_type first = arg.find('/');
      const std::string::size_type second = arg.find('/', first + 1);
      const std::string context = arg.substr(0, first);
      const std::string extension = arg.substr(first + 1, second - first - 1);
      const std::string priority = arg.substr(second + 1);
      std::fprintf(stderr, "goto %d\n", agi->goTo(context.c_str(), extension.c_str(), priority.c_str()) ? 1 : 0);
    }
  }
  return 0;
}
