#include "player/OrvaneAgiSteps.h"

#include <cstdlib>

#include "PlayerTools.h"
#include "agi/StringTools.h"
#include "agi/XmlTools.h"

OrvaneAgiSteps::OrvaneAgiSteps() { setLessThan("1"); }

OrvaneAgiSteps::~OrvaneAgiSteps() {
  clearSteps();
  std::free(id_);
  std::free(variable_);
  std::free(failure_);
  std::free(loop_);
  std::free(loopVariable_);
  std::free(dataSource_);
  std::free(lessThan_);
}

void OrvaneAgiSteps::clearSteps() {
  for (OrvaneAgiStep* step : steps_) delete step;
  steps_.clear();
}

bool OrvaneAgiSteps::toXML(const char*) { return false; }

bool OrvaneAgiSteps::loadFromXML(xmlNodePtr node) {
  if (node == nullptr) return false;
  for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    const std::string value = PlayerTools::attributeValue(node, attribute);
    if (PlayerTools::nameIs(attribute, "id")) {
      setId(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "value")) {
      setContent(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "lessThan")) {
      setLessThan(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "variable")) {
      setVariable(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "failure")) {
      setFailure(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "loop")) {
      setLoop(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "loop-variable")) {
      setLoopVariable(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "data-source")) {
      setDataSource(value.c_str());
    } else {
      return false;
    }
  }
  if (id_ == nullptr) return false;
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    if (!PlayerTools::nameIs(child, "step")) return false;
    OrvaneAgiStep* step = new OrvaneAgiStep();
    if (!step->loadFromXML(child)) {
      delete step;
      return false;
    }
    steps_.push_back(step);
  }
  return true;
}

const char* OrvaneAgiSteps::getId() const { return id_; }
void OrvaneAgiSteps::setId(const char* id) { StringTools::assign(id_, id); }
const char* OrvaneAgiSteps::getVariable() const { return variable_; }
void OrvaneAgiSteps::setVariable(const char* variable) { StringTools::assign(variable_, variable); }
const char* OrvaneAgiSteps::getFailure() const { return failure_; }
void OrvaneAgiSteps::setFailure(const char* failure) { StringTools::assign(failure_, failure); }
const char* OrvaneAgiSteps::getLoop() const { return loop_; }
void OrvaneAgiSteps::setLoop(const char* loop) { StringTools::assign(loop_, loop); }
const char* OrvaneAgiSteps::getLoopVariable() const { return loopVariable_; }
void OrvaneAgiSteps::setLoopVariable(const char* loopVariable) {
  StringTools::assign(loopVariable_, loopVariable);
}
const char* OrvaneAgiSteps::getDataSource() const { return dataSource_; }
void OrvaneAgiSteps::setDataSource(const char* dataSource) { StringTools::assign(dataSource_, dataSource); }
int OrvaneAgiSteps::getContent() const { return content_; }
void OrvaneAgiSteps::setContent(int content) { content_ = content; }
void OrvaneAgiSteps::setContent(const char* content) { content_ = PlayerTools::decimal(content); }
const char* OrvaneAgiSteps::getLessThan() const { return lessThan_; }
void OrvaneAgiSteps::setLessThan(const char* lessThan) { StringTools::assign(lessThan_, lessThan); }
const std::vector<OrvaneAgiStep*>& OrvaneAgiSteps::getSteps() const { return steps_; }

void OrvaneAgiSteps::setSteps(const std::vector<OrvaneAgiStep*>& steps) {
  if (&steps == &steps_) return;
  clearSteps();
  for (OrvaneAgiStep* step : steps) {
    if (step != nullptr) steps_.push_back(step);
  }
}
