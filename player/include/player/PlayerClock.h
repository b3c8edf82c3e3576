#ifndef ORVANE_PLAYER_PLAYERCLOCK_H
#define ORVANE_PLAYER_PLAYERCLOCK_H

#include <ctime>

// The time source of the menus' date and time values: the system clock,
// unless a test installs a source of its own.
class PlayerClock final {
 public:
  typedef std::time_t (*Source)();

  static std::time_t now();
  // A NULL source restores the system clock.
  static void setSource(Source source);

 private:
  static Source source;
};

#endif
