/*
 * Holds one id-named block of steps read from an XML element. The block's attributes are kept as
 * texts, except value, which is stored as an integer. It owns each OrvaneAgiStep it loads, in
 * document order.
 */
#include "player/OrvaneAgiSteps.h"

#include "agi/NumberTools.h"
#include "agi/XmlTools.h"
#include "data/XmlElementReader.h"

// lessThan is "1" unless the XML gives another value.
OrvaneAgiSteps::OrvaneAgiSteps() { setLessThan("1"); }

bool OrvaneAgiSteps::toXML(const char*) { return false; }

bool OrvaneAgiSteps::loadFromXML(xmlNodePtr node) {
  if (node == nullptr) return false;
  // value feeds setContent(const char*), which stores it as an integer through NumberTools::toInt.
  static const XmlElementReader::Attribute<OrvaneAgiSteps> kAttributes[] = {
      {"id", &OrvaneAgiSteps::setId},
      {"value", &OrvaneAgiSteps::setContent},
      {"lessThan", &OrvaneAgiSteps::setLessThan},
      {"variable", &OrvaneAgiSteps::setVariable},
      {"failure", &OrvaneAgiSteps::setFailure},
      {"loop", &OrvaneAgiSteps::setLoop},
      {"loop-variable", &OrvaneAgiSteps::setLoopVariable},
      {"data-source", &OrvaneAgiSteps::setDataSource},
  };
  if (!XmlElementReader::loadAttributes(node, *this, kAttributes, XmlElementReader::EmptyAsText)) {
    return false;
  }
  // An id is required; the template keys blocks by it and reads it without a null check.
  if (id_.isNull()) return false;
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    // Every child element must be a step. Any other name, or a step that fails to load, fails the
    // whole block, and the steps already pushed stay in steps_.
    if (!XmlElementReader::nameIs(child, "step")) return false;
    auto step = std::make_unique<OrvaneAgiStep>();
    if (!step->loadFromXML(child)) return false;
    steps_.push_back(std::move(step));
  }
  return true;
}

const char* OrvaneAgiSteps::getId() const { return id_.get(); }
void OrvaneAgiSteps::setId(const char* id) { id_.set(id); }
const char* OrvaneAgiSteps::getVariable() const { return variable_.get(); }
void OrvaneAgiSteps::setVariable(const char* variable) { variable_.set(variable); }
const char* OrvaneAgiSteps::getFailure() const { return failure_.get(); }
void OrvaneAgiSteps::setFailure(const char* failure) { failure_.set(failure); }
const char* OrvaneAgiSteps::getLoop() const { return loop_.get(); }
void OrvaneAgiSteps::setLoop(const char* loop) { loop_.set(loop); }
const char* OrvaneAgiSteps::getLoopVariable() const { return loopVariable_.get(); }
void OrvaneAgiSteps::setLoopVariable(const char* loopVariable) { loopVariable_.set(loopVariable); }
const char* OrvaneAgiSteps::getDataSource() const { return dataSource_.get(); }
void OrvaneAgiSteps::setDataSource(const char* dataSource) { dataSource_.set(dataSource); }
int OrvaneAgiSteps::getContent() const { return content_; }
void OrvaneAgiSteps::setContent(int content) { content_ = content; }
void OrvaneAgiSteps::setContent(const char* content) { content_ = NumberTools::toInt(content); }
const char* OrvaneAgiSteps::getLessThan() const { return lessThan_.get(); }
void OrvaneAgiSteps::setLessThan(const char* lessThan) { lessThan_.set(lessThan); }
const OrvaneAgiSteps::Steps& OrvaneAgiSteps::getSteps() const { return steps_; }

// Moves the steps out of the passed vector and skips null entries, so this call adds no nullptr to
// steps_.
void OrvaneAgiSteps::setSteps(Steps steps) {
  steps_.clear();
  for (std::unique_ptr<OrvaneAgiStep>& step : steps) {
    if (step != nullptr) steps_.push_back(std::move(step));
  }
}
