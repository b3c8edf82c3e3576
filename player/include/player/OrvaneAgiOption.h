#ifndef ORVANE_PLAYER_ORVANEAGIOPTION_H
#define ORVANE_PLAYER_ORVANEAGIOPTION_H

#include "agi/AbstractXmlParser.h"
#include "agi/OwnedText.h"

class OrvaneAgiPlayerMapperImpl;

// One menu entry: its match tests (eq, lt, gt) and the action performed when
// it is chosen.
class OrvaneAgiOption final : public AbstractXmlParser {
 public:
  OrvaneAgiOption();
  OrvaneAgiOption(const OrvaneAgiOption&) = delete;
  OrvaneAgiOption& operator=(const OrvaneAgiOption&) = delete;

  bool loadFromXML(xmlNodePtr node) override;
  bool toXML(const char* path) override;

  // Performs the action through the player; false for the action "none" and
  // for a jump without context or extension.
  bool execute(OrvaneAgiPlayerMapperImpl* mapper);

  const char* getEqual() const;
  void setEqual(const char* equal);
  const char* getLessThan() const;
  void setLessThan(const char* lessThan);
  const char* getGreaterThan() const;
  void setGreaterThan(const char* greaterThan);
  int getAction() const;
  void setAction(int action);
  void setAction(const char* action);
  const char* getContent() const;
  void setContent(const char* content);
  const char* getContext() const;
  void setContext(const char* context);
  const char* getExtension() const;
  void setExtension(const char* extension);
  const char* getPriority() const;
  void setPriority(const char* priority);

 private:
  OwnedText equal_;
  OwnedText lessThan_;
  OwnedText greaterThan_;
  int action_;
  OwnedText content_;
  OwnedText context_;
  OwnedText extension_;
  OwnedText priority_;
};

#endif
