/*
 * Current time from a settable source, or std::time when none is set.
 */
#include "player/PlayerClock.h"

PlayerClock::Source PlayerClock::source = nullptr;

std::time_t PlayerClock::now() { return source != nullptr ? source() : std::time(nullptr); }

void PlayerClock::setSource(Source replacement) { source = replacement; }
