// Must not build: outside text passed as the format of a printf-style
// operation of the AGI object.
#include "agi/OrvaneAgiImpl.h"

void logCallerText(OrvaneAgiImpl& agi, const char* callerText) { agi.verbose(callerText); }
