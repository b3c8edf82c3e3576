/*
 * Implements a test module whose arguments script each call. Every hook that is handed an AGI
 * object records its address in lastAgi. raiseIn may then throw in that phase, as a
 * "throw:PHASE:KIND" argument asks. loadConfiguration reads the JSON file and applies its channel
 * keys before loading the profile. play logs the marks and then carries out the audio and forward
 * arguments in the order they were read.
 */
#include "TestIvr.h"

#include <json/json.h>

#include <stdexcept>

#include "agi/OrvaneAgiException.h"
#include "module/ModuleConfiguration.h"

const void* TestIvr::lastAgi = nullptr;

TestIvr::TestIvr() : IModuleIvr("testivr") {}

// Casting to const void* yields the address of the most-derived object, the same pointer operator
// delete later receives, so the two can be compared.
void TestIvr::see(OrvaneAgiImpl& agi) { lastAgi = dynamic_cast<const void*>(&agi); }

void TestIvr::raiseIn(const std::string& phase) {
  const std::string prefix = "throw:" + phase + ":";
  for (const std::string& argument : arguments_) {
    // With phase "play", "throw:play:std" matches here and leaves kind "std".
    if (argument.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string kind = argument.substr(prefix.size());
    if (kind == "agi") throw OrvaneAgiException(409, "test failure in %s", phase.c_str());
    // Calling asString on an array makes jsoncpp throw its own exception.
    if (kind == "json") {
      Json::Value list(Json::arrayValue);
      list.append(1);
      (void)list.asString();
    }
    if (kind == "std") throw std::runtime_error("test runtime error in " + phase);
    if (kind == "other") throw 42;
  }
}

void TestIvr::onReadArgument(const char* argument) {
  if (argument == nullptr) return;
  arguments_.push_back(argument);
  marks_.readArgument(argument);
  raiseIn("argument");
}

void TestIvr::setDestination(OrvaneAgiImpl& agi, const char* destination) {
  see(agi);
  agi.verbose("test destination [%s]", destination != nullptr ? destination : "(null)");
  raiseIn("destination");
}

void TestIvr::loadConfiguration(OrvaneAgiImpl& agi, const char* path) {
  see(agi);
  raiseIn("configuration");
  Json::Value root;
  // A failed load returns before any channel key or profile is applied.
  if (!ModuleConfiguration::load(agi, path, root)) return;
  ModuleConfiguration::applyChannelKeys(agi, root);
  if (!profile_.load(agi, path)) agi.verbose("failure on load profile");
}

void TestIvr::play(OrvaneAgiImpl& agi) {
  see(agi);
  marks_.loadMark(agi, *this);
  for (const CallMarks::Map::value_type& mark : marks_.getMarks()) {
    agi.verbose("mark [%s]=[%s]", mark.first.c_str(), mark.second.c_str());
  }
  for (const std::string& argument : arguments_) {
    if (argument.compare(0, 6, "audio:") == 0) {
      agi.background(profile_.audioPathOf(marks_.getMarks(), argument.c_str() + 6).c_str());
    } else if (argument.compare(0, 8, "forward:") == 0) {
      const std::string target = profile_.destinationOf(marks_.getMarks(), argument.c_str() + 8);
      logger(agi, agi.getDebugLogger(), "forward %s", target.c_str());
      const char* context = agi.getDefaultContext() != nullptr ? agi.getDefaultContext()
                                                               : OrvaneAgiImpl::DEFAULT_CONTEXT;
      agi.goTo(context, target.c_str(), "1");
    }
  }
  raiseIn("play");
}
