#pragma once
#include "Core/ScriptedEvents/ScriptEvent.h"

namespace tvk::SE {

// Gives back one input pause that its own batch holds when it ends; a batch
// that holds none gives nothing back (another batch's pause stays).
class UnpauseInputEvent : public ScriptEvent {
 public:
  void End() override;
  const mrl::Hash& GetTypeName() const override;
};

}  // namespace tvk::SE
