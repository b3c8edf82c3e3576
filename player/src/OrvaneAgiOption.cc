#include "player/OrvaneAgiOption.h"

#include <cstdlib>
#include <cstring>

#include "PlayerTools.h"
#include "agi/StringTools.h"
#include "agi/XmlTools.h"
#include "player/OptionAction.h"
#include "player/OrvaneAgiPlayerMapperImpl.h"

OrvaneAgiOption::OrvaneAgiOption() : action_(OPTION_TRANSFER) { setPriority("1"); }

OrvaneAgiOption::~OrvaneAgiOption() {
  std::free(equal_);
  std::free(lessThan_);
  std::free(greaterThan_);
  std::free(content_);
  std::free(context_);
  std::free(extension_);
  std::free(priority_);
}

bool OrvaneAgiOption::toXML(const char*) { return false; }

bool OrvaneAgiOption::loadFromXML(xmlNodePtr node) {
  if (node == nullptr) return false;
  for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    const std::string value = PlayerTools::attributeValue(node, attribute);
    if (PlayerTools::nameIs(attribute, "eq")) {
      setEqual(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "lt")) {
      setLessThan(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "gt")) {
      setGreaterThan(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "action")) {
      setAction(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "extension")) {
      setExtension(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "context")) {
      setContext(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "priority")) {
      setPriority(value.c_str());
    } else {
      return false;
    }
  }
  if (XmlTools::getElementNode(node->children) != nullptr) return false;  // text only
  char* content = XmlTools::getElementContent(node);
  setContent(content);
  std::free(content);
  return true;
}

bool OrvaneAgiOption::execute(OrvaneAgiPlayerMapperImpl* mapper) {
  if (mapper == nullptr) return false;
  switch (action_) {
    case OPTION_REDIRECT:
      mapper->redirect(content_);
      return true;
    case OPTION_JUMP: {
      const char* context = context_ != nullptr ? context_ : mapper->getDefaultContextJump();
      if (context == nullptr || extension_ == nullptr) return false;
      mapper->goTo(context, extension_, priority_);
      return true;
    }
    case OPTION_PLAYBACK:
      mapper->playback(content_);
      return true;
    case OPTION_BACKGROUND:
      mapper->background(content_);
      return true;
    case OPTION_NONE:
      return false;
    default:
      mapper->transfer(content_);
      return true;
  }
}

const char* OrvaneAgiOption::getEqual() const { return equal_; }
void OrvaneAgiOption::setEqual(const char* equal) { StringTools::assign(equal_, equal); }
const char* OrvaneAgiOption::getLessThan() const { return lessThan_; }
void OrvaneAgiOption::setLessThan(const char* lessThan) { StringTools::assign(lessThan_, lessThan); }
const char* OrvaneAgiOption::getGreaterThan() const { return greaterThan_; }
void OrvaneAgiOption::setGreaterThan(const char* greaterThan) {
  StringTools::assign(greaterThan_, greaterThan);
}
int OrvaneAgiOption::getAction() const { return action_; }
void OrvaneAgiOption::setAction(int action) { action_ = action; }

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

const char* OrvaneAgiOption::getContent() const { return content_; }
void OrvaneAgiOption::setContent(const char* content) { StringTools::assign(content_, content); }
const char* OrvaneAgiOption::getContext() const { return context_; }
void OrvaneAgiOption::setContext(const char* context) { StringTools::assign(context_, context); }
const char* OrvaneAgiOption::getExtension() const { return extension_; }
void OrvaneAgiOption::setExtension(const char* extension) { StringTools::assign(extension_, extension); }
const char* OrvaneAgiOption::getPriority() const { return priority_; }
void OrvaneAgiOption::setPriority(const char* priority) { StringTools::assign(priority_, priority); }
