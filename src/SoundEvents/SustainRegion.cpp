#include "SoundEvents/SustainRegion.h"

namespace snd {

namespace {

// Seconds at the rate as a frame of the file, clamped to [0, frames] before
// the conversion, so that no time converts out of the integer's range.
int64_t FrameAt(float seconds, int sampleRate, int64_t frames) {
  const double frame = static_cast<double>(seconds) * sampleRate;
  if (!(frame > 0.0)) return 0;
  if (frame >= static_cast<double>(frames)) return frames;
  return static_cast<int64_t>(frame);
}

}  // namespace

SustainRegion SustainRegion::InFrames(const EventDescription& description, int sampleRate, int64_t frames) {
  SustainRegion region;
  region.start = FrameAt(description.sustainStart, sampleRate, frames);
  region.end = FrameAt(description.sustainEnd, sampleRate, frames);
  if (region.end <= region.start) {
    region.start = 0;
    region.end = frames;
  }
  return region;
}

}  // namespace snd
