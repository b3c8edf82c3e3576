#ifndef ORVANE_DATA_PRINTABLETEXT_H
#define ORVANE_DATA_PRINTABLETEXT_H

// A text for "%s" that may be NULL.
inline const char* printableText(const char* text) { return text != nullptr ? text : "(null)"; }

#endif
