#include "Core/ScriptedEvents/PauseInputEvent.h"

#include "Core/ScriptEventBatch.h"
#include "Core/ScriptedEventSystem.h"

namespace tvk::SE {

void PauseInputEvent::End() {
  // Counted first: listeners of the pause may clear this batch, whose
  // shutdown must then find the pause to give back.
  ++mBatch->mHeldInputPauses;
  ScriptedEventSystem::TakeInputPause();
}

void PauseInputEvent::Shutdown() {
  if (mBatch && mBatch->DropHeldInputPause()) ScriptedEventSystem::GiveBackInputPause(true);
}

const mrl::Hash& PauseInputEvent::GetTypeName() const {
  static const mrl::Hash name("PauseInputEvent");
  return name;
}

}  // namespace tvk::SE
