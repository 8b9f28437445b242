/*
 * When the event ends, the shared input pause is given back through the event system only if the
 * event's batch had one to drop.
 */
#include "Core/ScriptedEvents/UnpauseInputEvent.h"

#include "Core/ScriptEventBatch.h"
#include "Core/ScriptedEventSystem.h"

namespace tvk::SE {

void UnpauseInputEvent::End() {
  if (mBatch->DropHeldInputPause()) ScriptedEventSystem::GiveBackInputPause(false);
}

const mrl::Hash& UnpauseInputEvent::GetTypeName() const {
  static const mrl::Hash name("UnpauseInputEvent");
  return name;
}

}  // namespace tvk::SE
