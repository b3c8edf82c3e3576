#ifndef ORVANE_PLAYER_MUTEXGUARD_H
#define ORVANE_PLAYER_MUTEXGUARD_H

#include <pthread.h>

// Holds a POSIX mutex for the guard's lifetime, so every way out of a scope
// (returns and exceptions alike) releases it.
class MutexGuard final {
 public:
  explicit MutexGuard(pthread_mutex_t& mutex) : mutex_(mutex) { pthread_mutex_lock(&mutex_); }
  ~MutexGuard() { pthread_mutex_unlock(&mutex_); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  pthread_mutex_t& mutex_;
};

#endif
