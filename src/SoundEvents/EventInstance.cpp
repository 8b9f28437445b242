/*
 * Drives one OpenAL source for one event instance. Start frees any old source, takes a new one and
 * attaches one of the event's files, picked at random. A file is attached either as a whole buffer
 * loaded by the system or as a Stream. Gain, pitch and placement are then applied and the source
 * plays. Update is called from each system update: it refills a stream, restarts it after an
 * underrun, moves a fade-out on and drops the source once it falls silent. Gain and pitch multiply
 * the description's base values by the parameter effects, and cached applied values keep unchanged
 * ones from being sent to OpenAL again.
 */
#include "SoundEvents/EventInstance.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstdlib>

#include "SoundEvents/EventSystem.h"

namespace snd {

EventInstance::EventInstance(EventSystem& system, const EventDescription& description, uint64_t serial, bool infoOnly)
    : mSystem(system), mDescription(description), mSerial(serial), mInfoOnly(infoOnly) {
  // One value per description parameter, in the same order, each starting at its minimum.
  for (const ParameterDescription& parameter : description.parameters) mValues.push_back(parameter.min);
}

// Destroying the instance also frees its source, so resetting a slot silences the voice.
EventInstance::~EventInstance() { FreeSource(); }

bool EventInstance::AcquireSource() {
  if (mSource) return true;
  // Clears any earlier error, so the check below sees only what alGenSources did.
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return false;
  mSource = source;
  // -1 can never equal a real value, since gain is floored at 0 and pitch at 0.01. This forces the
  // first ApplyGain and ApplyPitch to reach the new source.
  mAppliedGain = -1.0f;
  mAppliedPitch = -1.0f;
  return true;
}

void EventInstance::FreeSource() {
  if (!mSource) return;
  mSystem.MakeCurrent();
  // The source is stopped before anything is taken off it. The stream is dropped with it, so a
  // restart opens a new one.
  alSourceStop(mSource);
  if (mStream) mStream->Detach(mSource);
  mStream.reset();
  alSourcei(mSource, AL_BUFFER, 0);
  alDeleteSources(1, &mSource);
  mSource = 0;
}

bool EventInstance::AttachSound() {
  const std::vector<std::string>& files = mDescription.files;
  if (files.empty()) return false;
  // The same index picks the buffer below; with 3 files and rand() returning 7, file 1 is used.
  const size_t pick = static_cast<size_t>(std::rand()) % files.size();
  if (mDescription.stream) {
    mStream = std::make_unique<Stream>();
    if (!mStream->Open(files[pick], mDescription)) {
      mStream.reset();
      return false;
    }
    alSourcei(mSource, AL_LOOPING, AL_FALSE);
    mStream->Prime(mSource);
    return true;
  }
  // GetBuffer loads on demand and answers 0 when the file could not be read or OpenAL refused it.
  const unsigned buffer = mSystem.GetBuffer(mDescription, pick);
  if (!buffer) return false;
  alSourcei(mSource, AL_BUFFER, static_cast<ALint>(buffer));
  // Loop and Sustain both set the source looping; for Sustain the buffer's loop points bound the
  // loop until KeyOff turns looping off.
  alSourcei(mSource, AL_LOOPING, mDescription.loop == LoopMode::None ? AL_FALSE : AL_TRUE);
  return true;
}

Result EventInstance::Start() {
  // An info-only instance never takes a source.
  if (mInfoOnly) return Result::EventFailed;
  // Starting an instance that already sounds drops its source, so it begins again from the start
  // with a fresh pick.
  FreeSource();
  mSystem.MakeCurrent();
  if (!AcquireSource()) return Result::EventFailed;
  if (!AttachSound()) {
    FreeSource();
    return Result::EventFailed;
  }
  // Clears the state of a previous run, so an instance restarted mid fade-out plays at full volume
  // again.
  mStarted = true;
  mStopping = false;
  mKeyedOff = false;
  mFade = 1.0f;
  ApplyGain();
  ApplyPitch();
  ApplyPlacement();
  // A paused instance gets a ready source but stays silent until SetPaused(false) plays it.
  if (!mPaused) alSourcePlay(mSource);
  return Result::Ok;
}

void EventInstance::Stop(bool immediate) {
  if (!IsSounding()) return;
  // A paused voice would never finish its fade: it stops at once.
  if (immediate || mPaused || mDescription.fadeOut <= 0.0f) {
    FreeSource();
    mStopping = false;
    return;
  }
  // Update now lowers mFade by dt/fadeOut each call; with a fadeOut of 0.5 s and updates every 0.1
  // s, the source is freed on the fifth update.
  mStopping = true;
}

void EventInstance::SetPaused(bool paused) {
  // The flag is kept even without a source, so a later Start leaves the instance paused.
  if (paused == mPaused) return;
  mPaused = paused;
  if (!mSource) return;
  mSystem.MakeCurrent();
  if (paused)
    alSourcePause(mSource);
  else
    alSourcePlay(mSource);
}

bool EventInstance::IsSounding() const {
  if (!mSource) return false;
  // A paused instance counts as sounding whatever state the source reports, so it keeps its voice
  // and its slot.
  if (mPaused) return true;
  mSystem.MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(mSource, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING || state == AL_PAUSED) return true;
  // A stream that ran dry between updates still has data to play.
  return mStream && !mStream->IsExhausted();
}

// READY is always set; an info-only instance adds INFOONLY and nothing else, and a sounding one
// adds both PLAYING and CHANNELSACTIVE.
unsigned EventInstance::GetState() const {
  unsigned state = EVENT_STATE_READY;
  if (mInfoOnly) return state | EVENT_STATE_INFOONLY;
  if (IsSounding()) state |= EVENT_STATE_PLAYING | EVENT_STATE_CHANNELSACTIVE;
  return state;
}

void EventInstance::Set3DAttributes(const Vector* position, const Vector* velocity, const Vector* orientation) {
  if (position) mPosition = *position;
  if (velocity) mVelocity = *velocity;
  if (orientation) mOrientation = *orientation;
  Apply3D();
}

void EventInstance::SetParameterValue(int index, float value) {
  // The index is not checked here; it must be valid for the description, as EventParameter's
  // indices are.
  const ParameterDescription& parameter = mDescription.parameters[static_cast<size_t>(index)];
  // With a range of 0 to 10, a value of 12 is stored as 10. std::clamp needs min <= max.
  mValues[static_cast<size_t>(index)] = std::clamp(value, parameter.min, parameter.max);
  if (parameter.effect == ParameterEffect::Volume) ApplyGain();
  if (parameter.effect == ParameterEffect::Pitch) ApplyPitch();
}

void EventInstance::KeyOff() {
  // Only Sustain events react, and only once per run; Start clears mKeyedOff.
  if (mDescription.loop != LoopMode::Sustain || mKeyedOff) return;
  mKeyedOff = true;
  if (mStream) {
    mStream->KeyOff();
  } else if (mSource) {
    mSystem.MakeCurrent();
    // With looping off, the buffer plays on past its loop end to the finish, then the source
    // stops.
    alSourcei(mSource, AL_LOOPING, AL_FALSE);
  }
}

// Each parameter with this effect maps its value's place within [min, max] onto [from, to], and
// the results multiply. For a range of 0 to 100, a value of 25, and from 1 to 0.5, t is 0.25 and
// the factor is 0.875. A parameter whose range is empty contributes its from value.
float EventInstance::EffectFactor(ParameterEffect effect) const {
  float factor = 1.0f;
  for (size_t i = 0; i < mValues.size(); ++i) {
    const ParameterDescription& parameter = mDescription.parameters[i];
    if (parameter.effect != effect) continue;
    const float span = parameter.max - parameter.min;
    const float t = span > 0.0f ? (mValues[i] - parameter.min) / span : 0.0f;
    factor *= parameter.from + t * (parameter.to - parameter.from);
  }
  return factor;
}

void EventInstance::ApplyGain() {
  // Gain is volume times the volume factor times the fade, floored at 0.
  ApplyFactor(AL_GAIN, std::max(0.0f, mDescription.volume * EffectFactor(ParameterEffect::Volume) * mFade),
              mAppliedGain);
}

void EventInstance::ApplyPitch() {
  // OpenAL takes only a positive pitch, so the product is floored at 0.01.
  ApplyFactor(AL_PITCH, std::max(0.01f, mDescription.pitch * EffectFactor(ParameterEffect::Pitch)), mAppliedPitch);
}

void EventInstance::ApplyFactor(int property, float value, float& applied) {
  // Without a source nothing is sent and the cache is left as it is; AcquireSource resets it for
  // the next source.
  if (!mSource || value == applied) return;
  applied = value;
  mSystem.MakeCurrent();
  alSourcef(mSource, property, value);
}

// Everything about the source's place that does not change while it plays.
void EventInstance::ApplyPlacement() {
  if (!mSource) return;
  mSystem.MakeCurrent();
  // A 2D event sits on the listener with no rolloff, so where the listener is makes no difference
  // to it.
  if (!mDescription.is3D) {
    alSourcei(mSource, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(mSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(mSource, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(mSource, AL_ROLLOFF_FACTOR, 0.0f);
    return;
  }
  alSourcei(mSource, AL_SOURCE_RELATIVE, AL_FALSE);
  alSourcef(mSource, AL_REFERENCE_DISTANCE, mDescription.minDistance);
  alSourcef(mSource, AL_MAX_DISTANCE, mDescription.maxDistance);
  // The description's rolloff is scaled by the system-wide factor.
  alSourcef(mSource, AL_ROLLOFF_FACTOR, mDescription.rolloff * mSystem.GetRolloffScale());
  // Recorded so that Apply3D sends nothing until the values change.
  mAppliedPosition = mPosition;
  mAppliedVelocity = mVelocity;
  alSource3f(mSource, AL_POSITION, mPosition.x, mPosition.y, mPosition.z);
  alSource3f(mSource, AL_VELOCITY, mVelocity.x, mVelocity.y, mVelocity.z);
}

void EventInstance::Apply3D() {
  // Position and velocity are compared exactly; either one is sent only when it differs from what
  // the source last got.
  if (!mSource || !mDescription.is3D) return;
  const auto same = [](const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  const bool moved = !same(mPosition, mAppliedPosition);
  const bool sped = !same(mVelocity, mAppliedVelocity);
  if (!moved && !sped) return;
  mSystem.MakeCurrent();
  if (moved) alSource3f(mSource, AL_POSITION, mPosition.x, mPosition.y, mPosition.z);
  if (sped) alSource3f(mSource, AL_VELOCITY, mVelocity.x, mVelocity.y, mVelocity.z);
  mAppliedPosition = mPosition;
  mAppliedVelocity = mVelocity;
}

void EventInstance::Update(float dt) {
  if (!mSource) return;
  mSystem.MakeCurrent();
  if (mStream) {
    // Refilled before the state is read, so the underrun check below sees the new data.
    mStream->Refill(mSource);
    ALint state = AL_STOPPED;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    // Underrun: the source stopped before new data arrived.
    if (state == AL_STOPPED && !mPaused && !mStream->IsExhausted()) alSourcePlay(mSource);
  }
  if (mStopping && !mPaused) {
    // For example, a fadeOut of 2 s and a dt of 0.5 s take mFade from 1 to 0.75.
    mFade -= dt / mDescription.fadeOut;
    if (mFade <= 0.0f) {
      mStopping = false;
      FreeSource();
      return;
    }
    ApplyGain();
  }
  // A voice that ended on its own loses its source; the instance stays in its slot unless the
  // system frees it.
  if (!IsSounding()) FreeSource();
}

}  // namespace snd
