#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "SoundEvents/Result.h"
#include "SoundEvents/Stream.h"
#include "SoundEvents/Types.h"

namespace snd {

class EventSystem;

// One instance of an event: its parameter values, 3D attributes and, while
// it sounds, one OpenAL source. Event handles reach it through the system.
class EventInstance {
 public:
  EventInstance(EventSystem& system, const EventDescription& description, uint64_t serial, bool infoOnly);
  ~EventInstance();
  EventInstance(const EventInstance&) = delete;
  EventInstance& operator=(const EventInstance&) = delete;

  const EventDescription& GetDescription() const { return mDescription; }
  EventSystem& GetSystem() const { return mSystem; }
  uint64_t GetSerial() const { return mSerial; }
  bool IsInfoOnly() const { return mInfoOnly; }

  Result Start();
  void Stop(bool immediate);
  void SetPaused(bool paused);
  bool IsPaused() const { return mPaused; }
  unsigned GetState() const;
  void Set3DAttributes(const Vector* position, const Vector* velocity, const Vector* orientation);
  float GetParameterValue(int index) const { return mValues[static_cast<size_t>(index)]; }
  void SetParameterValue(int index, float value);
  void KeyOff();

  // True while the source sounds or is paused (it still holds a voice).
  bool IsSounding() const;
  // Not yet started, or still sounding: what counts against the event's limit.
  bool IsInUse() const { return !mStarted || IsSounding(); }
  // Per system update: feeds a stream, moves a fade-out on by dt seconds.
  void Update(float dt);

 private:
  bool AcquireSource();
  void FreeSource();
  bool AttachSound();
  void ApplyGain();
  void ApplyPitch();
  // Hands a gain or pitch to the source unless it already has it.
  void ApplyFactor(int property, float value, float& applied);
  void ApplyPlacement();
  void Apply3D();
  float EffectFactor(ParameterEffect effect) const;

  EventSystem& mSystem;
  const EventDescription& mDescription;
  uint64_t mSerial;
  bool mInfoOnly;
  std::vector<float> mValues;
  unsigned mSource = 0;
  std::unique_ptr<Stream> mStream;
  bool mStarted = false;
  bool mPaused = false;
  bool mStopping = false;
  bool mKeyedOff = false;
  float mFade = 1.0f;
  Vector mPosition;
  Vector mVelocity;
  Vector mOrientation;
  // What the source was last given: OpenAL calls lock the mixer, and the
  // game re-applies every value every frame, mostly unchanged.
  float mAppliedGain = -1.0f;
  float mAppliedPitch = -1.0f;
  Vector mAppliedPosition;
  Vector mAppliedVelocity;
};

}  // namespace snd
