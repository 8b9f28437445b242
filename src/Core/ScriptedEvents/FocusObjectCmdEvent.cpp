#include "Core/ScriptedEvents/FocusObjectCmdEvent.h"

#include <Bind/Bind.h>

#include "Core/ScriptEventBatch.h"
#include "Tools/ObjectSqWrapper.h"
#include "Tools/ScriptEngine.h"

namespace tvk::SE {

namespace {

void SetFocusSlot(mrl::Object* object) {
  ScriptEngine& engine = CreateScriptEngine();
  if (engine.IsOpen()) bind::Table::Root(engine.GetVM()).SetValue("_sobj", object);
}

}  // namespace

void FocusObjectCmdEvent::End() {
  if (mrl::Object* focus = mBatch->GetFocusObject()) SetFocusSlot(focus);
  // The command may shut the batch down: nothing of it is used afterwards.
  RunCommand();
  SetFocusSlot(nullptr);
}

const mrl::Hash& FocusObjectCmdEvent::GetTypeName() const {
  static const mrl::Hash name("FocusObjectCmdEvent");
  return name;
}

}  // namespace tvk::SE
