#include "AI/PatrolWait.h"

#include <algorithm>

#include "mrl/Random.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

std::unique_ptr<PatrolEvent> PatrolWait::Clone() const { return std::unique_ptr<PatrolEvent>(new PatrolWait(*this)); }

bool PatrolWait::Begin(PatrolMover&) {
  const float low = std::min(MinWaitTime, MaxWaitTime);
  const float high = std::max(MinWaitTime, MaxWaitTime);
  mDuration = static_cast<float>(low + (mrl::Random::Next() / static_cast<double>(mrl::Random::MAX)) * (high - low));
  return true;
}

mrl::Uint32 PatrolWait::Update(double seconds, PatrolMover&) {
  mElapsed += static_cast<float>(seconds);
  return mElapsed > mDuration ? kDone : kRunning;
}

void PatrolWait::Stop(PatrolMover&) { mElapsed = 0.0f; }

void PatrolWait::WriteMembers(vlm::xml::Element& element) const {
  using vlm::XMLTools::SaveValue;
  SaveValue(SaveValue(vlm::XMLTools::MemberWriter{this, element}, "MinWaitTime", MinWaitTime), "MaxWaitTime",
            MaxWaitTime);
}

void PatrolWait::ReadMembers(const vlm::xml::Element& element) {
  using vlm::XMLTools::LoadValue;
  LoadValue(LoadValue(vlm::XMLTools::MemberReader{this, element}, "MinWaitTime", MinWaitTime), "MaxWaitTime",
            MaxWaitTime);
}

}  // namespace tvk
