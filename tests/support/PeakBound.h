#ifndef ORVANE_TESTS_PEAKBOUND_H
#define ORVANE_TESTS_PEAKBOUND_H

// The bound, in kilobytes, that a test sets on a program's peak resident
// size for a target of `megabytes`. Programs of the sanitizer build carry
// shadow memory, redzones around every block and a quarantine of freed
// blocks: there the bound is three times the target, still far below what
// an unbounded tree of a 4 MiB reply takes.
inline long peakBoundKilobytes(long megabytes) {
#if defined(__SANITIZE_ADDRESS__)
  return megabytes * 1024 * 3;
#else
  return megabytes * 1024;
#endif
}

#endif
