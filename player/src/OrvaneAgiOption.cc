/*
 * Holds one menu option: the tests that select it (eq, lt, gt), an action, and the targets that
 * action uses. loadFromXML fills the fields from an option element's attributes and text.
 * OrvaneAgiOptions::choose reads the tests, and execute then carries out the action through the
 * player mapper. Each text is an OwnedText, so a context that was never set stays NULL and can be
 * told apart from an empty one.
 */
#include "player/OrvaneAgiOption.h"

#include <cstring>

#include "agi/XmlTools.h"
#include "data/XmlElementReader.h"
#include "player/OptionAction.h"
#include "player/OrvaneAgiPlayerMapperImpl.h"

// Until setAction is called the option transfers, and its priority is "1" until setPriority
// replaces it.
OrvaneAgiOption::OrvaneAgiOption() : action_(OPTION_TRANSFER) { setPriority("1"); }

// Options are not written back to XML; this always reports failure.
bool OrvaneAgiOption::toXML(const char*) { return false; }

bool OrvaneAgiOption::loadFromXML(xmlNodePtr node) {
  // A NULL node fails before any field is touched.
  if (node == nullptr) return false;
  static const XmlElementReader::Attribute<OrvaneAgiOption> kAttributes[] = {
      {"eq", &OrvaneAgiOption::setEqual},
      {"lt", &OrvaneAgiOption::setLessThan},
      {"gt", &OrvaneAgiOption::setGreaterThan},
      {"action", &OrvaneAgiOption::setAction},
      {"extension", &OrvaneAgiOption::setExtension},
      {"context", &OrvaneAgiOption::setContext},
      {"priority", &OrvaneAgiOption::setPriority},
  };
  if (!XmlElementReader::loadAttributes(node, *this, kAttributes, XmlElementReader::EmptyAsText)) {
    return false;
  }
  // An option element may hold only text. Any child element makes it invalid, so content_ is the
  // element's text, such as the target of a transfer or redirect.
  if (XmlTools::getElementNode(node->children) != nullptr) return false;  // text only
  content_ = XmlElementReader::content(node);
  return true;
}

// Most actions pass content_ as their argument; jump uses context, extension and priority instead.
// Returns false only for a NULL mapper, OPTION_NONE or a jump without a target. The mapper call's
// own result is not passed on.
bool OrvaneAgiOption::execute(OrvaneAgiPlayerMapperImpl* mapper) {
  if (mapper == nullptr) return false;
  switch (action_) {
    case OPTION_REDIRECT:
      mapper->redirect(content_.get());
      return true;
    case OPTION_JUMP: {
      // Only a NULL context falls back to the template's default. A context attribute set to "" is
      // kept, so it fails the check below.
      const char* context = !context_.isNull() ? context_.get() : mapper->getDefaultContextJump();
      // An empty context or extension is no target, as a missing one.
      if (context == nullptr || context[0] == '\0' || extension_.empty()) return false;
      mapper->goTo(context, extension_.get(), priority_.get());
      return true;
    }
    case OPTION_PLAYBACK:
      mapper->playback(content_.get());
      return true;
    case OPTION_BACKGROUND:
      mapper->background(content_.get());
      return true;
    case OPTION_NONE:
      return false;
    // Every action value outside the cases above transfers, OPTION_TRANSFER included.
    default:
      mapper->transfer(content_.get());
      return true;
  }
}

const char* OrvaneAgiOption::getEqual() const { return equal_.get(); }
void OrvaneAgiOption::setEqual(const char* equal) { equal_.set(equal); }
const char* OrvaneAgiOption::getLessThan() const { return lessThan_.get(); }
void OrvaneAgiOption::setLessThan(const char* lessThan) { lessThan_.set(lessThan); }
const char* OrvaneAgiOption::getGreaterThan() const { return greaterThan_.get(); }
void OrvaneAgiOption::setGreaterThan(const char* greaterThan) { greaterThan_.set(greaterThan); }
int OrvaneAgiOption::getAction() const { return action_; }
void OrvaneAgiOption::setAction(int action) { action_ = action; }

// Matching is exact and case-sensitive. NULL or an unknown word, such as "Jump", gives
// OPTION_NONE, for which execute returns false.
void OrvaneAgiOption::setAction(const char* action) {
  if (action == nullptr) {
    action_ = OPTION_NONE;
  } else if (std::strcmp(action, "redirect") == 0) {
    action_ = OPTION_REDIRECT;
  } else if (std::strcmp(action, "jump") == 0) {
    action_ = OPTION_JUMP;
  } else if (std::strcmp(action, "transfer") == 0) {
    action_ = OPTION_TRANSFER;
  } else if (std::strcmp(action, "playback") == 0) {
    action_ = OPTION_PLAYBACK;
  } else if (std::strcmp(action, "background") == 0) {
    action_ = OPTION_BACKGROUND;
  } else {
    action_ = OPTION_NONE;
  }
}

const char* OrvaneAgiOption::getContent() const { return content_.get(); }
void OrvaneAgiOption::setContent(const char* content) { content_.set(content); }
const char* OrvaneAgiOption::getContext() const { return context_.get(); }
void OrvaneAgiOption::setContext(const char* context) { context_.set(context); }
const char* OrvaneAgiOption::getExtension() const { return extension_.get(); }
void OrvaneAgiOption::setExtension(const char* extension) { extension_.set(extension); }
const char* OrvaneAgiOption::getPriority() const { return priority_.get(); }
void OrvaneAgiOption::setPriority(const char* priority) { priority_.set(priority); }
