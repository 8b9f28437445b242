/*
 * Opens, drives and closes the OpenAL Soft device and context that mix every voice, and keeps the
 * 3D settings that go with them. Open tries the default device only for Default output and
 * otherwise, or when that fails, opens a loopback device; mOpenedAs records which output was
 * really reached, while mOutput keeps the one asked for. Values given before Open are stored, and
 * Open applies them to the new context. The mix clock is the count of rendered frames on a
 * Loopback device and steady_clock time since Open otherwise; RunSilentMix renders and discards
 * what a NoSound mix owes by that clock.
 */
#include "SoundEvents/System.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

#include "mrl/LogManager.h"

namespace snd {

System::~System() { Close(); }

Result System::SetOutput(Output output) {
  // Open reads mOutput, so the output only changes while closed.
  if (IsOpen()) return Result::EventFailed;
  mOutput = output;
  return Result::Ok;
}

Result System::GetOutput(Output& output) const {
  // Reports what Open reached: a Default request that found no device reads as NoSound.
  output = IsOpen() ? mOpenedAs : mOutput;
  return Result::Ok;
}

Result System::GetDriverCaps(int, SpeakerMode& mode) const {
  mode = SpeakerMode::Stereo;
  return Result::Ok;
}

Result System::SetSpeakerMode(SpeakerMode) { return Result::Ok; }

Result System::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) {
  mDopplerScale = std::max(0.0f, dopplerScale);
  // The floor keeps the speed of sound handed to OpenAL above zero.
  mDistanceFactor = std::max(0.0001f, distanceFactor);
  mRolloffScale = std::max(0.0f, rolloffScale);
  Apply3DSettings();
  return Result::Ok;
}

void System::Apply3DSettings() const {
  // Before Open the values are only stored; Open calls this again once the context exists.
  if (!IsOpen()) return;
  MakeCurrent();
  alDopplerFactor(mDopplerScale);
  // The speed of sound is given in world units: 343.3 m/s times units per metre.
  alSpeedOfSound(343.3f * mDistanceFactor);
}

Result System::RenderLoopback(float* interleavedStereo, int frames) {
  if (!IsOpen() || mOpenedAs != Output::Loopback || frames < 0) return Result::EventFailed;
  alcRenderSamplesSOFT(mDevice, interleavedStereo, frames);
  // This count is the Loopback clock that GetClockSeconds divides by the rate.
  mRenderedFrames += frames;
  return Result::Ok;
}

bool System::OpenLoopback(int maxVoices) {
  mDevice = alcLoopbackOpenDeviceSOFT(nullptr);
  // A fixed format of stereo floats at sSampleRate with HRTF off, so a RenderLoopback buffer holds
  // 2 × frames floats; the list ends in 0.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, sSampleRate, ALC_HRTF_SOFT, ALC_FALSE,
                               ALC_MONO_SOURCES, maxVoices, ALC_STEREO_SOURCES, maxVoices, 0};
  return CreateContext(attributes);
}

bool System::OpenDefault(int maxVoices) {
  mDevice = alcOpenDevice(nullptr);
  const ALCint attributes[] = {ALC_MONO_SOURCES, maxVoices, ALC_STEREO_SOURCES, maxVoices, 0};
  return CreateContext(attributes);
}

bool System::CreateContext(const int* attributes) {
  if (!mDevice) return false;
  mContext = alcCreateContext(mDevice, attributes);
  if (mContext) return true;
  alcCloseDevice(mDevice);
  mDevice = nullptr;
  return false;
}

bool System::Open(int maxVoices) {
  // Reopening first releases any device and context already held.
  Close();
  maxVoices = std::max(1, maxVoices);
  mOpenedAs = mOutput;
  bool opened = false;
  if (mOutput == Output::Default) {
    opened = OpenDefault(maxVoices);
    if (!opened) {
      MRL_LOG(mrl::LOG_WARNING) << "No audio output device could be opened; sound runs silent";
      mOpenedAs = Output::NoSound;
    }
  }
  // A silent mix is a loopback device that nobody listens to.
  if (!opened) opened = OpenLoopback(maxVoices);
  if (!opened) {
    MRL_LOG(mrl::LOG_ERROR) << "The OpenAL Soft loopback device could not be created";
    return false;
  }
  // The distance model and 3D settings belong to the context, so it must be current first.
  MakeCurrent();
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  Apply3DSettings();
  mRenderedFrames = 0;
  mOpenedAt = std::chrono::steady_clock::now();
  return true;
}

void System::Close() {
  if (mContext) {
    // Detaching first keeps the thread's current context from pointing at a destroyed one.
    if (alcGetCurrentContext() == mContext) alcMakeContextCurrent(nullptr);
    alcDestroyContext(mContext);
    mContext = nullptr;
  }
  if (mDevice) {
    alcCloseDevice(mDevice);
    mDevice = nullptr;
  }
}

void System::MakeCurrent() const {
  if (mContext && alcGetCurrentContext() != mContext) alcMakeContextCurrent(mContext);
}

double System::GetClockSeconds() const {
  if (mOpenedAs == Output::Loopback) return static_cast<double>(mRenderedFrames) / sSampleRate;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - mOpenedAt).count();
}

void System::RunSilentMix() {
  if (!IsOpen() || mOpenedAs != Output::NoSound) return;
  // Example: 0.5 s after Open, due is 22050 frames.
  const auto due = static_cast<int64_t>(GetClockSeconds() * sSampleRate);
  // A long stall is not caught up: a quarter second is enough to move on.
  int64_t frames = std::min<int64_t>(due - mRenderedFrames, sSampleRate / 4);
  // The count is set so that the loop ends exactly at due: after a 2 s stall, frames is capped at
  // 11025 and the count jumps to due − 11025; a negative frames just sets the count to due.
  mRenderedFrames = due - std::max<int64_t>(0, frames);
  while (frames > 0) {
    // Chunks of at most 1024 frames keep mDiscard at 2048 floats.
    const int chunk = static_cast<int>(std::min<int64_t>(frames, 1024));
    mDiscard.resize(static_cast<size_t>(chunk) * 2);
    alcRenderSamplesSOFT(mDevice, mDiscard.data(), chunk);
    mRenderedFrames += chunk;
    frames -= chunk;
  }
}

}  // namespace snd
