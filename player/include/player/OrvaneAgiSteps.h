#ifndef ORVANE_PLAYER_ORVANEAGISTEPS_H
#define ORVANE_PLAYER_ORVANEAGISTEPS_H

#include <memory>
#include <vector>

#include "agi/AbstractXmlParser.h"
#include "agi/OwnedText.h"
#include "player/OrvaneAgiStep.h"

// A step block: an ordered list of steps run pass by pass, with its pass
// index variable, pass limit, failure block and, for a loop block, the
// collection it walks.
class OrvaneAgiSteps final : public AbstractXmlParser {
 public:
  typedef std::vector<std::unique_ptr<OrvaneAgiStep>> Steps;

  OrvaneAgiSteps();
  OrvaneAgiSteps(const OrvaneAgiSteps&) = delete;
  OrvaneAgiSteps& operator=(const OrvaneAgiSteps&) = delete;

  bool loadFromXML(xmlNodePtr node) override;
  bool toXML(const char* path) override;

  const char* getId() const;
  void setId(const char* id);
  const char* getVariable() const;
  void setVariable(const char* variable);
  const char* getFailure() const;
  void setFailure(const char* failure);
  const char* getLoop() const;
  void setLoop(const char* loop);
  const char* getLoopVariable() const;
  void setLoopVariable(const char* loopVariable);
  const char* getDataSource() const;
  void setDataSource(const char* dataSource);
  int getContent() const;
  void setContent(int content);
  void setContent(const char* content);
  const char* getLessThan() const;
  void setLessThan(const char* lessThan);
  const Steps& getSteps() const;
  // Replaces the steps, deleting the ones held before; NULL entries are
  // skipped.
  void setSteps(Steps steps);

 private:
  OwnedText id_;
  OwnedText variable_;
  OwnedText failure_;
  OwnedText loop_;
  OwnedText loopVariable_;
  OwnedText dataSource_;
  int content_ = 0;
  OwnedText lessThan_;
  Steps steps_;
};

#endif
