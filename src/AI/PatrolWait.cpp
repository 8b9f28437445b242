/*
 * Waits a random time drawn in Begin, adding up frame seconds until the total exceeds it.
 */
#include "AI/PatrolWait.h"

#include <algorithm>

#include "mrl/Random.h"

namespace tvk {

bool PatrolWait::Begin(PatrolMover&) {
  const float low = std::min(MinWaitTime, MaxWaitTime);
  const float high = std::max(MinWaitTime, MaxWaitTime);
  // Min 3 and Max 1 with a draw of 0.5 give 1 + 0.5 * 2 = 2 seconds.
  mDuration = static_cast<float>(low + (mrl::Random::Next() / static_cast<double>(mrl::Random::MAX)) * (high - low));
  return true;
}

mrl::Uint32 PatrolWait::Update(double seconds, PatrolMover&) {
  mElapsed += static_cast<float>(seconds);
  return mElapsed > mDuration ? kDone : kRunning;
}

void PatrolWait::Stop(PatrolMover&) { mElapsed = 0.0f; }

}  // namespace tvk
