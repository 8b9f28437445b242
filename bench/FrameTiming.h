#pragma once
// Per-frame CPU timings of the benchmarks: the thread's CPU clock, a summary
// of one series of frame times and its row in a table of microseconds.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Summary {
  double mean, median, p99, max;
};

inline Summary Summarise(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  double sum = 0.0;
  for (double t : times) sum += t;
  return {sum / static_cast<double>(times.size()), times[times.size() / 2], times[times.size() * 99 / 100],
          times.back()};
}

// One row under the heading "mean median p99 max", in microseconds.
inline void PrintSummaryRow(const char* label, const Summary& s) {
  std::printf("%-34s %9.1f %9.1f %9.1f %9.1f\n", label, s.mean * 1e6, s.median * 1e6, s.p99 * 1e6, s.max * 1e6);
}

}  // namespace bench
