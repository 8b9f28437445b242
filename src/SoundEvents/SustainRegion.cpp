#include "SoundEvents/SustainRegion.h"

#include <algorithm>

namespace snd {

SustainRegion SustainRegion::InFrames(const EventDescription& description, int sampleRate, int64_t frames) {
  SustainRegion region;
  region.start = std::clamp<int64_t>(static_cast<int64_t>(description.sustainStart * sampleRate), 0, frames);
  region.end = std::clamp<int64_t>(static_cast<int64_t>(description.sustainEnd * sampleRate), 0, frames);
  if (region.end <= region.start) {
    region.start = 0;
    region.end = frames;
  }
  return region;
}

}  // namespace snd
