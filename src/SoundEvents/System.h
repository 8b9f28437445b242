#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include "SoundEvents/Result.h"
#include "SoundEvents/Types.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace snd {

// The output side of an event system: the OpenAL Soft device and context
// that mix every voice, and the global 3D settings. Reached through
// EventSystem::GetSystemObject; choose the output before EventSystem::Init.
class System {
 public:
  static constexpr int sSampleRate = 44100;

  System() = default;
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  Result SetOutput(Output output);
  Result GetOutput(Output& output) const;
  // Every device is driven as stereo.
  Result GetDriverCaps(int driver, SpeakerMode& mode) const;
  Result SetSpeakerMode(SpeakerMode mode);
  // Doppler strength, units per metre and a factor on every event's roll-off.
  Result Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
  // Loopback output only: mixes the next frames into interleaved stereo
  // floats (2 × frames values). Other outputs answer EventFailed.
  Result RenderLoopback(float* interleavedStereo, int frames);
  int GetSampleRate() const { return sSampleRate; }
  // The event system owns and closes the device; this is for callers that
  // release the system object after the event system, and does nothing.
  Result Release() { return Result::Ok; }

  // Used by the event system.
  bool Open(int maxVoices);
  void Close();
  void MakeCurrent() const;
  bool IsOpen() const { return mContext != nullptr; }
  // Seconds of mix so far: rendered frames on a loopback device, the wall
  // clock otherwise.
  double GetClockSeconds() const;
  // NoSound output: renders and discards the mix up to the wall clock, so
  // voices move on as they would on a device.
  void RunSilentMix();
  float GetRolloffScale() const { return mRolloffScale; }

 private:
  bool OpenLoopback(int maxVoices);
  bool OpenDefault(int maxVoices);
  // Creates the context on mDevice; closes the device when that fails.
  bool CreateContext(const int* attributes);
  void Apply3DSettings() const;

  Output mOutput = Output::Default;
  Output mOpenedAs = Output::Default;
  ALCdevice_struct* mDevice = nullptr;
  ALCcontext_struct* mContext = nullptr;
  float mDopplerScale = 1.0f;
  float mDistanceFactor = 1.0f;
  float mRolloffScale = 1.0f;
  int64_t mRenderedFrames = 0;
  std::chrono::steady_clock::time_point mOpenedAt;
  std::vector<float> mDiscard;
};

}  // namespace snd
