#pragma once
#include <cstdint>

#include "SoundEvents/Types.h"

namespace snd {

// The frames of a sustain loop in one file: the event gives seconds, files
// differ in rate and length, and a region that does not fit is the whole file.
struct SustainRegion {
  int64_t start = 0;
  int64_t end = 0;

  static SustainRegion InFrames(const EventDescription& description, int sampleRate, int64_t frames);
};

}  // namespace snd
