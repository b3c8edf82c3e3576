#ifndef ORVANE_PLAYER_ORVANEAGISTEPS_H
#define ORVANE_PLAYER_ORVANEAGISTEPS_H

#include <vector>

#include "agi/AbstractXmlParser.h"
#include "player/OrvaneAgiStep.h"

// A step block: an ordered list of steps run pass by pass, with its pass
// index variable, pass limit, failure block and, for a loop block, the
// collection it walks.
class OrvaneAgiSteps final : public AbstractXmlParser {
 public:
  OrvaneAgiSteps();
  ~OrvaneAgiSteps();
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
  const std::vector<OrvaneAgiStep*>& getSteps() const;
  // Replaces the steps, deleting the ones held before; takes ownership.
  void setSteps(const std::vector<OrvaneAgiStep*>& steps);

 private:
  void clearSteps();

  char* id_ = nullptr;
  char* variable_ = nullptr;
  char* failure_ = nullptr;
  char* loop_ = nullptr;
  char* loopVariable_ = nullptr;
  char* dataSource_ = nullptr;
  int content_ = 0;
  char* lessThan_ = nullptr;
  std::vector<OrvaneAgiStep*> steps_;
};

#endif
