#pragma once
#include "Core/ScriptedEvents/ScriptEvent.h"

namespace tvk::SE {

// Makes an object the batch's focus object when it ends. Null, or an object
// gone by then, leaves the focus as it is.
class SetFocusObjectEvent : public ScriptEvent {
 public:
  explicit SetFocusObjectEvent(const mrl::Object* object);
  void End() override;
  const mrl::Hash& GetTypeName() const override;

 private:
  mrl::Hash mObjectName;
};

}  // namespace tvk::SE
