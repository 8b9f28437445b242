#pragma once
#include <chrono>

#include "mrl/TimeSpan.h"

namespace mrl {

// Measures elapsed time on the steady clock, so changes of the wall clock do
// not disturb it. Time accumulates over Start/Stop intervals.
class Stopwatch {
 public:
  void Start();    // no effect while running
  void Stop();     // keeps the elapsed time
  void Reset();    // stops and clears
  void Restart();  // clears and starts
  bool IsRunning() const { return mRunning; }
  TimeSpan GetElapsed() const;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point mStartedAt{};
  Clock::duration mAccumulated{};
  bool mRunning = false;
};

}  // namespace mrl
