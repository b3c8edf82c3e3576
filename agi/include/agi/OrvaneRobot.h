#ifndef ORVANE_AGI_ORVANEROBOT_H
#define ORVANE_AGI_ORVANEROBOT_H

#include <map>
#include <string>

#include "agi/AbstractXmlParser.h"
#include "agi/OwnedText.h"

// The emulator's script: typed inputs and AGI environment values read from
// a robot file (root "orvane-agi", lists "inputs" and "agis").
class OrvaneRobot final : public AbstractXmlParser {
 public:
  OrvaneRobot();
  ~OrvaneRobot() = default;
  OrvaneRobot(const OrvaneRobot&) = delete;
  OrvaneRobot& operator=(const OrvaneRobot&) = delete;

  bool loadFromXML(xmlNodePtr root) override;
  bool toXML(const char* path) override;

  bool load(const char* name);
  bool loadInputs(xmlNodePtr node);
  bool loadAgis(xmlNodePtr node);
  bool getInput(xmlNodePtr node);
  bool getAgi(xmlNodePtr node);
  bool setVariable(const char* name, const char* value);
  bool setVariableAgi(const char* name, const char* value);
  const char* getVariableValue(const char* name) const;
  const char* getAsteriskVariableValue(const char* name) const;
  const char* getFilename() const;
  void setFilename(const char* filename);

 private:
  // A value may be stored as NULL.
  typedef std::map<std::string, OwnedText> Values;
  static bool store(Values& values, const char* name, const char* value);
  static const char* lookup(const Values& values, const char* name);
  bool loadList(xmlNodePtr node, const char* entryName, bool agis);
  bool getEntry(xmlNodePtr node, bool agis);

  OwnedText filename_;
  Values inputs_;
  Values agis_;
};

#endif
