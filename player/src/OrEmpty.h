#ifndef ORVANE_PLAYER_OREMPTY_H
#define ORVANE_PLAYER_OREMPTY_H

// A text for log lines that may be NULL: the empty text then.
inline const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

#endif
