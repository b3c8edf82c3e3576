#ifndef ORVANE_PLAYER_ORVANEAGIOPTIONS_H
#define ORVANE_PLAYER_ORVANEAGIOPTIONS_H

#include <memory>
#include <vector>

#include "agi/AbstractXmlParser.h"
#include "agi/OwnedText.h"
#include "player/OrvaneAgiOption.h"

class OrvaneAgiPlayerMapperImpl;

// A step's menu: the variable (and data-source field) whose value chooses
// one of its options.
class OrvaneAgiOptions final : public AbstractXmlParser {
 public:
  typedef std::vector<std::unique_ptr<OrvaneAgiOption>> Options;

  OrvaneAgiOptions() = default;
  OrvaneAgiOptions(const OrvaneAgiOptions&) = delete;
  OrvaneAgiOptions& operator=(const OrvaneAgiOptions&) = delete;

  bool loadFromXML(xmlNodePtr node) override;
  bool toXML(const char* path) override;

  // The option the menu variable's value chooses, after writing the
  // decision lines through the player; NULL when none matches. A menu
  // without a variable fails with OrvaneAgiException 409.
  OrvaneAgiOption* choose(OrvaneAgiPlayerMapperImpl* mapper) const;

  const Options& getOptions() const;
  // Replaces the options, deleting the ones held before; NULL entries are
  // skipped.
  void setOptions(Options options);
  // Appends an option; NULL is ignored.
  void addOption(std::unique_ptr<OrvaneAgiOption> option);
  const char* getVariable() const;
  void setVariable(const char* variable);
  const char* getField() const;
  void setField(const char* field);

 private:
  Options options_;
  OwnedText variable_;
  OwnedText field_;
};

#endif
