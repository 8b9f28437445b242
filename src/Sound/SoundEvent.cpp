/*
 * Keeps the instances of one sound source in step with its 3D attributes and its list of parameter
 * values. The owner hands started instances to AddInstance, which gives them the current state;
 * each Update then pushes only what changed since the last call and releases instances that no
 * longer sound. Parameter values are stored in mParameters and marked dirty by SetParameter, and
 * Update sends them to every instance that still sounds.
 */
#include "Sound/SoundEvent.h"

#include <algorithm>

#include "SoundEvents/EventParameter.h"
#include "mrl/LogManager.h"

namespace tvk {

namespace {

// AddParametersOf leaves this name out of the stored values, so Update and AddInstance never write
// a value to it.
const char* const kKeyParameter = "PARAM_Key";

}  // namespace

bool HasActiveChannels(const snd::Event& event) {
  unsigned state = 0;
  // A failed GetState leaves state at 0, so an instance whose state cannot be read counts as
  // silent and Update releases it.
  return event.GetState(state) == snd::Result::Ok && (state & snd::EVENT_STATE_CHANNELSACTIVE);
}

void StopAndRelease(snd::Event& event, bool immediate) {
  event.Stop(immediate);
  // The instance is stopped first and its handle is released afterwards.
  event.Release(false, true);
}

void SetEventParameter(snd::Event& event, const std::string& name, float value) {
  snd::EventParameter parameter;
  if (event.GetParameter(name, parameter) == snd::Result::Ok) parameter.SetValue(value);
}

snd::Vector ToSoundVector(const mrl::Vector3<float>& vector) { return snd::Vector{vector.x, vector.y, vector.z}; }

void SoundEvent::ApplyAttributes(snd::Event& event) const {
  const snd::Vector position = ToSoundVector(mAttributes.position);
  const snd::Vector velocity = ToSoundVector(mAttributes.velocity);
  const snd::Vector orientation = ToSoundVector(mAttributes.orientation);
  // The three vectors are locals passed by address; they live until the call returns.
  event.Set3DAttributes(&position, &velocity, &orientation);
}

void SoundEvent::ApplyParameters(snd::Event& event) const {
  for (const auto& [name, value] : mParameters) SetEventParameter(event, name, value);
}

void SoundEvent::AddInstance(snd::Event event) {
  ApplyAttributes(event);
  ApplyParameters(event);
  // The instance is paused before it is stored, and the owner starts it only afterwards.
  if (mPaused) event.SetPaused(true);
  mInstances.push_back(event);
}

void SoundEvent::Update(const Attributes& attributes) {
  // This is the defaulted member-wise comparison with exact float equality, so any change in any
  // component sends the attributes again.
  const bool moved = !(attributes == mAttributes);
  // The flag is read and cleared in one step, so the values are sent once per batch of
  // SetParameter calls.
  const bool parametersChanged = std::exchange(mParametersChanged, false);
  // This must come after the comparison and before the loop, because ApplyAttributes reads
  // mAttributes.
  mAttributes = attributes;
  std::erase_if(mInstances, [&](snd::Event& event) {
    if (!HasActiveChannels(event)) {
      StopAndRelease(event);
      return true;
    }
    if (moved) ApplyAttributes(event);
    if (parametersChanged) ApplyParameters(event);
    return false;
  });
}

void SoundEvent::StopAll() {
  for (snd::Event& event : mInstances) StopAndRelease(event);
  mInstances.clear();
}

void SoundEvent::KeyOff(const std::string& parameterName) {
  for (const snd::Event& event : mInstances) {
    snd::EventParameter parameter;
    const snd::Result result = event.GetParameter(parameterName, parameter);
    if (result != snd::Result::Ok) {
      MRL_LOG(mrl::LOG_WARNING) << "WARNING: Unable to key off sound instance: " << snd::ErrorString(result);
      return;
    }
    parameter.KeyOff();
  }
}

void SoundEvent::SetPaused(bool paused) {
  if (paused == mPaused) return;
  mPaused = paused;
  for (snd::Event& event : mInstances) event.SetPaused(paused);
}

void SoundEvent::AddParameter(const std::string& name, float value) {
  float existing = 0.0f;
  // GetParameter serves only as an existence test. Adding "x" as 1 and then as 2 keeps 1.
  if (!GetParameter(name, existing)) mParameters.emplace_back(name, value);
}

void SoundEvent::SetParameter(const std::string& name, float value) {
  for (auto& [present, stored] : mParameters) {
    // An unchanged value does not set the flag, so the next Update sends nothing.
    if (present != name || stored == value) continue;
    stored = value;
    mParametersChanged = true;
  }
}

bool SoundEvent::GetParameter(const std::string& name, float& value) const {
  const auto found = std::find_if(mParameters.begin(), mParameters.end(),
                                  [&name](const auto& parameter) { return parameter.first == name; });
  if (found == mParameters.end()) return false;
  value = found->second;
  return true;
}

void SoundEvent::AddParametersOf(const snd::Event& info) {
  int count = 0;
  // If the count cannot be read it stays 0 and the loop does not run.
  info.GetNumParameters(count);
  for (int i = 0; i < count; ++i) {
    snd::EventParameter parameter;
    std::string name;
    if (info.GetParameterByIndex(i, parameter) != snd::Result::Ok || parameter.GetInfo(nullptr, &name) != snd::Result::Ok)
      continue;
    if (name == kKeyParameter) continue;
    float min = 0.0f, max = 0.0f;
    // If the range cannot be read, min stays 0. The value is also written to the information
    // instance itself.
    parameter.GetRange(min, max);
    parameter.SetValue(min);
    AddParameter(name, min);
  }
}

// Instances taken here are no longer updated or released by this object.
std::vector<snd::Event> SoundEvent::TakeInstances() { return std::exchange(mInstances, {}); }

}  // namespace tvk
