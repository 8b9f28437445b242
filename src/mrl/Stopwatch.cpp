/*
 * Measures elapsed time over one or more running spans: Stop adds the running span to the total,
 * and GetElapsed adds the current span while running and returns the result in seconds.
 */
#include "mrl/Stopwatch.h"

namespace mrl {

void Stopwatch::Start() {
  if (mRunning) return;
  mStartedAt = Clock::now();
  mRunning = true;
}

void Stopwatch::Stop() {
  if (!mRunning) return;
  mAccumulated += Clock::now() - mStartedAt;
  mRunning = false;
}

void Stopwatch::Reset() {
  mAccumulated = Clock::duration::zero();
  mRunning = false;
}

void Stopwatch::Restart() {
  mAccumulated = Clock::duration::zero();
  mStartedAt = Clock::now();
  mRunning = true;
}

TimeSpan Stopwatch::GetElapsed() const {
  Clock::duration total = mAccumulated;
  if (mRunning) total += Clock::now() - mStartedAt;
  return TimeSpan(std::chrono::duration<double>(total).count());
}

}  // namespace mrl
