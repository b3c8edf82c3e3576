#ifndef ORVANE_DATA_OWNEDTEXT_H
#define ORVANE_DATA_OWNEDTEXT_H

#include <cstdlib>
#include <cstring>

// Heap-owned C text members: the setter keeps a copy of its argument and
// frees the text it replaces; NULL clears the member.
inline void replaceOwnedText(char*& member, const char* text) {
  char* copy = text != nullptr ? strdup(text) : nullptr;
  std::free(member);
  member = copy;
}

// A text for "%s" that may be NULL.
inline const char* printableText(const char* text) { return text != nullptr ? text : "(null)"; }

#endif
