/*
 * Each EventParameter call resolves its stored copy of the event handle, answers InvalidHandle
 * once the instance is gone, and then reads or changes that instance's value at the stored index.
 * Values belong to the instance, so two instances of one event keep separate values.
 */
#include "SoundEvents/EventParameter.h"

#include "SoundEvents/EventSystem.h"

namespace snd {

Result EventParameter::GetInfo(int* index, std::string* name) const {
  // A default parameter holds a default Event whose system id is 0; ids start at 1, so it never
  // resolves.
  const EventInstance* instance = EventSystem::Resolve(mEvent);
  if (!instance) return Result::InvalidHandle;
  if (index) *index = mIndex;
  // The index needs no check here because only Event builds non-default parameters, and only from
  // indices it has checked.
  if (name) *name = instance->GetDescription().parameters[static_cast<size_t>(mIndex)].name;
  return Result::Ok;
}

Result EventParameter::GetRange(float& min, float& max) const {
  const EventInstance* instance = EventSystem::Resolve(mEvent);
  if (!instance) return Result::InvalidHandle;
  const ParameterDescription& parameter = instance->GetDescription().parameters[static_cast<size_t>(mIndex)];
  min = parameter.min;
  max = parameter.max;
  return Result::Ok;
}

Result EventParameter::SetValue(float value) {
  EventInstance* instance = EventSystem::Resolve(mEvent);
  if (!instance) return Result::InvalidHandle;
  // The instance clamps the value and updates gain or pitch when the parameter has that effect.
  instance->SetParameterValue(mIndex, value);
  return Result::Ok;
}

Result EventParameter::GetValue(float& value) const {
  const EventInstance* instance = EventSystem::Resolve(mEvent);
  if (!instance) return Result::InvalidHandle;
  value = instance->GetParameterValue(mIndex);
  return Result::Ok;
}

Result EventParameter::KeyOff() {
  EventInstance* instance = EventSystem::Resolve(mEvent);
  if (!instance) return Result::InvalidHandle;
  // Key-off acts on the whole instance, so which of its parameters is used makes no difference.
  instance->KeyOff();
  return Result::Ok;
}

}  // namespace snd
