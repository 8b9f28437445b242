#pragma once
#include <optional>
#include <string>

#include "Core/ScriptedEvents/ScriptEvent.h"
#include "mrl/Vector3.h"

namespace tvk::SE {

// Creates an object from a resource id when it ends, under the id followed
// by the next free running number (ScriptedEventSystem::sObjectNumber), at
// the position, lifted so that it stands on the point rather than being
// centred on it (FindLift plus 0.01). With the make-focus flag the new
// object becomes the batch's focus object, lifted or not.
class CreateObjectEvent : public ScriptEvent {
 public:
  CreateObjectEvent(std::string resourceId, const mrl::Vector3<float>& position, bool makeFocus);
  void End() override;
  const mrl::Hash& GetTypeName() const override;

  // The name the next created object of that resource id gets; takes the
  // number.
  static std::string TakeFreeName(const std::string& resourceId);
  // How far an object is lifted above its point: half its model's height,
  // else its sphere body's radius or its box body's half height; none
  // without either.
  static std::optional<float> FindLift(const mrl::Object& object);

 private:
  bool mMakeFocus;
  std::string mResourceId;
  mrl::Vector3<float> mPosition;
};

}  // namespace tvk::SE
