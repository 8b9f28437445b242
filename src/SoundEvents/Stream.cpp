/*
 * Plays a sound file through a fixed set of OpenAL buffers in mBuffers. The order of calls is
 * Open, then Prime to queue the first chunks, then Refill on each update to reload the buffers the
 * source has played, then Detach. ReadChunk tracks mPosition and loops back to mLoopStart while
 * whole looping is on, or while a sustain loop has not been keyed off. Once a read returns
 * nothing, mExhausted stops all further filling.
 */
#include "SoundEvents/Stream.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>

#include "SoundEvents/SustainRegion.h"

namespace snd {

Stream::~Stream() {
  // After Detach, mHasBuffers is false, so the buffers are not deleted twice.
  if (mHasBuffers) alDeleteBuffers(static_cast<ALsizei>(mBuffers.size()), mBuffers.data());
}

bool Stream::Open(const std::string& path, const EventDescription& description) {
  if (!mFile.Open(path, description.is3D)) return false;
  mLoop = description.loop;
  mLoopStart = 0;
  mLoopEnd = mFile.GetFrames();
  if (mLoop == LoopMode::Sustain) {
    const SustainRegion region = SustainRegion::InFrames(description, mFile.GetSampleRate(), mFile.GetFrames());
    mLoopStart = region.start;
    mLoopEnd = region.end;
  }
  // Clears any earlier error so the check that follows only sees the result of alGenBuffers.
  alGetError();
  alGenBuffers(static_cast<ALsizei>(mBuffers.size()), mBuffers.data());
  mHasBuffers = alGetError() == AL_NO_ERROR;
  return mHasBuffers;
}

int64_t Stream::ReadChunk() {
  mChunk.clear();
  int64_t total = 0;
  while (total < sChunkFrames) {
    // This is checked again on every pass, so a key-off between calls lets a sustain loop play on
    // past mLoopEnd to the end of the file.
    const bool looping = mLoop == LoopMode::Whole || (mLoop == LoopMode::Sustain && !mKeyedOff);
    const int64_t limit = looping ? mLoopEnd : mFile.GetFrames();
    const int64_t wanted = std::min<int64_t>(sChunkFrames - total, limit - mPosition);
    const int64_t got = wanted > 0 ? mFile.Read(mChunk, wanted) : 0;
    mPosition += got;
    total += got;
    if (got > 0 && got == wanted && mPosition < limit) continue;
    // For a chunk of 4096 with 1000 frames left before the limit, 1000 are read, the file seeks to
    // mLoopStart and the other 3096 come from there. A read of zero at mLoopStart is an empty
    // loop, and stopping here keeps it from spinning forever.
    if (!looping || (got == 0 && mPosition == mLoopStart)) break;  // the end, or an empty loop
    if (!mFile.Seek(mLoopStart)) break;
    mPosition = mLoopStart;
  }
  return total;
}

bool Stream::Fill(unsigned buffer) {
  // mExhausted latches, so after one empty read the stream never reads again.
  if (mExhausted) return false;
  const int64_t frames = ReadChunk();
  if (frames == 0) {
    mExhausted = true;
    return false;
  }
  const ALenum format = mFile.GetOutputChannels() == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
  alBufferData(buffer, format, mChunk.data(), static_cast<ALsizei>(mChunk.size() * sizeof(float)), mFile.GetSampleRate());
  return true;
}

void Stream::Prime(unsigned source) {
  for (unsigned buffer : mBuffers) {
    // A short sound may fill fewer buffers than there are, and only the filled ones are queued.
    if (!Fill(buffer)) break;
    alSourceQueueBuffers(source, 1, &buffer);
  }
}

void Stream::Refill(unsigned source) {
  ALint processed = 0;
  alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source, 1, &buffer);
    // A buffer that cannot be filled stays unqueued, so the queue drains and the source stops.
    if (Fill(buffer)) alSourceQueueBuffers(source, 1, &buffer);
  }
}

void Stream::Detach(unsigned source) {
  // Setting AL_BUFFER to 0 empties the source's queue; OpenAL does not delete buffers that are
  // still queued.
  alSourcei(source, AL_BUFFER, 0);
  if (mHasBuffers) alDeleteBuffers(static_cast<ALsizei>(mBuffers.size()), mBuffers.data());
  mHasBuffers = false;
}

}  // namespace snd
