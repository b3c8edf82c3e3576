#ifndef ORVANE_PLAYER_ORVANEAGIOPTIONS_H
#define ORVANE_PLAYER_ORVANEAGIOPTIONS_H

#include <vector>

#include "agi/AbstractXmlParser.h"
#include "player/OrvaneAgiOption.h"

// A step's menu: the variable (and data-source field) whose value chooses
// one of its options.
class OrvaneAgiOptions final : public AbstractXmlParser {
 public:
  OrvaneAgiOptions();
  ~OrvaneAgiOptions();
  OrvaneAgiOptions(const OrvaneAgiOptions&) = delete;
  OrvaneAgiOptions& operator=(const OrvaneAgiOptions&) = delete;

  bool loadFromXML(xmlNodePtr node) override;
  bool toXML(const char* path) override;

  const std::vector<OrvaneAgiOption*>& getOptions() const;
  // Replaces the options, deleting the ones held before; takes ownership.
  void setOptions(const std::vector<OrvaneAgiOption*>& options);
  // Appends an option and takes ownership; NULL is ignored.
  void addOption(OrvaneAgiOption* option);
  const char* getVariable() const;
  void setVariable(const char* variable);
  const char* getField() const;
  void setField(const char* field);

 private:
  void clearOptions();

  std::vector<OrvaneAgiOption*> options_;
  char* variable_ = nullptr;
  char* field_ = nullptr;
};

#endif
