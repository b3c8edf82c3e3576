// Must not build: outside text passed as the format of printf-style
// operations of the AGI object.
#include "agi/OrvaneAgiImpl.h"

void logCallerText(OrvaneAgiImpl& agi, const char* callerText) { agi.verbose(callerText); }

void logCallerValue(OrvaneAgiImpl& agi, const char* callerText) { agi.noop(callerText, 1); }
