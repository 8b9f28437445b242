/*
 * Gives the base step its defaults, an instant Update and a generic type name, plus the name
 * lookup that steps use to reach objects.
 */
#include "Core/ScriptedEvents/ScriptEvent.h"

#include "mrl/ObjectManager.h"

namespace tvk {

ScriptEvent::~ScriptEvent() = default;

bool ScriptEvent::Update(float) { return true; }

const mrl::Hash& ScriptEvent::GetTypeName() const {
  static const mrl::Hash name("ScriptEvent");
  return name;
}

mrl::Object* ScriptEvent::FindLiveObject(const mrl::Hash& name) {
  if (name.GetValue() == 0) return nullptr;
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* object = objects.Get(name);
  // An object that is being destroyed counts as missing.
  return object && !objects.IsDestroying(object) ? object : nullptr;
}

}  // namespace tvk
