/*
 * Each Event call turns the handle into its instance through EventSystem::Resolve, which checks
 * the system id, the slot and its generation, and answers InvalidHandle when nothing is found.
 * Otherwise the call forwards to the EventInstance or reads its description. Parameter lookups
 * return an EventParameter that carries a copy of this handle and an index, so it goes stale
 * together with the instance.
 */
#include "SoundEvents/Event.h"

#include "SoundEvents/EventParameter.h"
#include "SoundEvents/EventSystem.h"

namespace snd {

Result Event::Start() {
  EventInstance* instance = EventSystem::Resolve(*this);
  // The instance's own result is passed on, for example EventFailed for an info-only instance or
  // one whose sound cannot be attached.
  return instance ? instance->Start() : Result::InvalidHandle;
}

Result Event::Stop(bool immediate) {
  EventInstance* instance = EventSystem::Resolve(*this);
  if (!instance) return Result::InvalidHandle;
  instance->Stop(immediate);
  return Result::Ok;
}

Result Event::Release(bool, bool) {
  const EventInstance* instance = EventSystem::Resolve(*this);
  if (!instance) return Result::InvalidHandle;
  // ReleaseInstance bumps the slot's generation, so this handle and every copy of it go stale at
  // once. An info-only instance is left alone there, so its handle stays valid even though Ok is
  // returned.
  instance->GetSystem().ReleaseInstance(*this);
  return Result::Ok;
}

Result Event::SetPaused(bool paused) {
  EventInstance* instance = EventSystem::Resolve(*this);
  if (!instance) return Result::InvalidHandle;
  instance->SetPaused(paused);
  return Result::Ok;
}

Result Event::GetPaused(bool& paused) const {
  const EventInstance* instance = EventSystem::Resolve(*this);
  if (!instance) return Result::InvalidHandle;
  paused = instance->IsPaused();
  return Result::Ok;
}

Result Event::GetState(unsigned& state) const {
  const EventInstance* instance = EventSystem::Resolve(*this);
  if (!instance) return Result::InvalidHandle;
  state = instance->GetState();
  return Result::Ok;
}

Result Event::Set3DAttributes(const Vector* position, const Vector* velocity, const Vector* orientation) {
  EventInstance* instance = EventSystem::Resolve(*this);
  if (!instance) return Result::InvalidHandle;
  instance->Set3DAttributes(position, velocity, orientation);
  return Result::Ok;
}

Result Event::GetNumParameters(int& count) const {
  const EventInstance* instance = EventSystem::Resolve(*this);
  if (!instance) return Result::InvalidHandle;
  // The count comes from the shared description, so every instance of one event reports the same
  // number.
  count = static_cast<int>(instance->GetDescription().parameters.size());
  return Result::Ok;
}

Result Event::GetParameter(const std::string& name, EventParameter& parameter) const {
  // Reset first, so every failure path leaves a default handle whose index is -1.
  parameter = EventParameter();
  const EventInstance* instance = EventSystem::Resolve(*this);
  if (!instance) return Result::InvalidHandle;
  const auto& parameters = instance->GetDescription().parameters;
  // Exact name match, in description order; with duplicate names the first one wins.
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) {
      // Only the index is stored, not the name, so later lookups on the handle skip the search.
      parameter = EventParameter(*this, static_cast<int>(i));
      return Result::Ok;
    }
  return Result::EventNotFound;
}

Result Event::GetParameterByIndex(int index, EventParameter& parameter) const {
  parameter = EventParameter();
  const EventInstance* instance = EventSystem::Resolve(*this);
  if (!instance) return Result::InvalidHandle;
  // With three parameters, only indices 0 to 2 pass; -1 or 3 give EventNotFound.
  if (index < 0 || index >= static_cast<int>(instance->GetDescription().parameters.size()))
    return Result::EventNotFound;
  parameter = EventParameter(*this, index);
  return Result::Ok;
}

Result Event::GetInfo(std::string* name, std::string* path) const {
  const EventInstance* instance = EventSystem::Resolve(*this);
  if (!instance) return Result::InvalidHandle;
  // A null pointer skips that output, so a caller can ask for only the name or only the path.
  if (name) *name = instance->GetDescription().name;
  if (path) *path = instance->GetDescription().path;
  return Result::Ok;
}

}  // namespace snd
