#ifndef ORVANE_TESTS_PLAYER_PLAYERTESTSUPPORT_H
#define ORVANE_TESTS_PLAYER_PLAYERTESTSUPPORT_H

#include <algorithm>
#include <string>
#include <vector>

#include "AgiPeer.h"
#include "TempDirectory.h"

// Writes a template into the scratch directory the test works in
// (TempDirectory::Enter); returns its name relative to the working
// directory, by which the player finds it.
inline std::string writeTemplate(const TempDirectory& dir, const std::string& file, const std::string& xml) {
  dir.write(file, xml);
  return file;
}

inline std::string playerProgram() { return ORVANE_PLAYER_PATH; }

// A template document: the root element around the given children.
inline std::string templateXml(const std::string& children) {
  return "<?xml version=\"1.0\"?>\n<orvane-agi>\n" + children + "\n</orvane-agi>\n";
}

// A template with one block "main" holding the given steps.
inline std::string mainBlock(const std::string& steps, const std::string& attributes = "") {
  return templateXml("<steps id=\"main\"" + attributes + ">\n" + steps + "\n</steps>");
}

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Position of the first line equal to `line` at or after `from`, or -1.
inline int indexOf(const std::vector<std::string>& lines, const std::string& line, int from = 0) {
  for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i) {
    if (lines[i] == line) return static_cast<int>(i);
  }
  return -1;
}

// Runs orvane-player on the AGI peer with a template written into the
// scratch directory the test works in.
inline AgiCall playTemplate(const TempDirectory& dir, const std::string& xml, std::vector<AgiExchange> script = {},
                            std::vector<std::string> arguments = {},
                            std::vector<std::pair<std::string, std::string>> environment = {}) {
  const std::string name = writeTemplate(dir, "call.xml", xml);
  std::vector<std::string> argv{playerProgram(), name};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  AgiPeer peer(argv);
  peer.environment("agi_request", "orvane-player").environment("agi_channel", "SIP/100-0001");
  peer.environment("agi_version", "13.38.3").environment("agi_callerid", "5511999990000");
  for (const auto& entry : environment) peer.environment(entry.first, entry.second);
  peer.script(std::move(script)).timeoutSeconds(30);
  return peer.run();
}

#endif
