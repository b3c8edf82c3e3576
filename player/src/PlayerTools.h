#ifndef ORVANE_PLAYER_PLAYERTOOLS_H
#define ORVANE_PLAYER_PLAYERTOOLS_H

#include <libxml/tree.h>

#include <string>

// Small helpers shared by the template classes and the player.
class PlayerTools {
 public:
  // Decimal value of a text: leading white space, an optional sign, digits;
  // anything else ends the number and no digits give 0. Values beyond the
  // range of int saturate at its limits.
  static int decimal(const char* text);
  // Adds to a number, saturating at the limits of int.
  static int saturatingAdd(int value, int delta);
  // Text of an attribute with entities substituted.
  static std::string attributeValue(xmlNodePtr node, xmlAttrPtr attribute);
  static bool nameIs(xmlNodePtr node, const char* name);
  static bool nameIs(xmlAttrPtr attribute, const char* name);
  // A printable text for log lines: the empty text for NULL.
  static const char* printable(const char* text);
};

#endif
