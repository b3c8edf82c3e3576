// The README's recordings list of the template samples, read against the
// samples themselves: every prompt a sample can play is listed under its
// name, and nothing else, so a site that installs the list has them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "ExampleFiles.h"

namespace {

using Prompts = std::map<std::string, std::set<std::string>>;

// The prompts of one template: the audio of its steps (playback,
// background, input) and the text of its playback and background options.
std::set<std::string> promptsOf(const std::string& text) {
  std::set<std::string> prompts;
  const std::regex audio(R"(audio="([^"]*)\")");
  for (std::sregex_iterator at(text.begin(), text.end(), audio), end; at != end; ++at) prompts.insert((*at)[1]);
  const std::regex option(R"re(<option\b[^>]*action="(playback|background)"[^>]*>([^<]*)</option>)re");
  for (std::sregex_iterator at(text.begin(), text.end(), option), end; at != end; ++at) prompts.insert((*at)[2]);
  return prompts;
}

// Every template under examples/templates/ but the robot files.
Prompts samplePrompts() {
  Prompts prompts;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ORVANE_EXAMPLES) + "/templates")) {
    const std::string name = entry.path().filename().string();
    if (name.find("-robot") != std::string::npos) continue;
    prompts[name] = promptsOf(exampleText("templates/" + name));
  }
  return prompts;
}

// The README's row of orvane-player in the recordings table: each
// `NAME.xml` followed by the `prompt` names up to the next template.
Prompts readmePrompts() {
  const std::string readme = exampleText(std::string(ORVANE_EXAMPLES) + "/../README.md");
  const std::string::size_type row = readme.find("| `orvane-player` | the names the template gives");
  EXPECT_NE(row, std::string::npos);
  if (row == std::string::npos) return {};
  const std::string line = readme.substr(row, readme.find('\n', row) - row);
  const std::string cell = line.substr(2 + line.substr(2).find('|'));
  Prompts prompts;
  std::string current;
  const std::regex quoted("`([^`]*)`");
  for (std::sregex_iterator at(cell.begin(), cell.end(), quoted), end; at != end; ++at) {
    const std::string word = (*at)[1];
    if (word.size() > 4 && word.compare(word.size() - 4, 4, ".xml") == 0) {
      current = word;
      prompts[current];
    } else if (!current.empty() && word.find('/') == std::string::npos) {
      prompts[current].insert(word);
    }
  }
  return prompts;
}

}  // namespace

TEST(RecordingListTest, ReadmeListsEveryPromptOfEachTemplateSample) {
  const Prompts samples = samplePrompts();
  ASSERT_EQ(samples.count("billing.xml"), 1u);
  EXPECT_EQ(samples.at("billing.xml").count("billing-unavailable"), 1u);
  EXPECT_EQ(readmePrompts(), samples);
}
