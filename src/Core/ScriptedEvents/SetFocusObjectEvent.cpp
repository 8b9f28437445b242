/*
 * Holds the object by name rather than by pointer: the name is taken at construction, and End
 * looks it up again before handing the object to the batch as its focus.
 */
#include "Core/ScriptedEvents/SetFocusObjectEvent.h"

#include "Core/ScriptEventBatch.h"
#include "mrl/Object.h"

namespace tvk::SE {

SetFocusObjectEvent::SetFocusObjectEvent(const mrl::Object* object) {
  if (object) mObjectName = object->GetName();
}

void SetFocusObjectEvent::End() {
  if (const mrl::Object* object = FindLiveObject(mObjectName)) mBatch->SetFocusObject(object);
}

const mrl::Hash& SetFocusObjectEvent::GetTypeName() const {
  static const mrl::Hash name("SetFocusObjectEvent");
  return name;
}

}  // namespace tvk::SE
