#pragma once
#include "Core/ScriptedEvents/ScriptEvent.h"

namespace tvk::SE {

// Takes one input pause when it ends (the first pause of all batches
// switches the cut-scene input layer on and stops the players). Its batch
// keeps count of the pauses it holds: shutting the step down gives one
// back only while the batch still holds one, so a pause that never ran, or
// that an "unpause" of the same batch gave back, gives nothing back twice.
class PauseInputEvent : public ScriptEvent {
 public:
  void End() override;
  void Shutdown() override;
  const mrl::Hash& GetTypeName() const override;
};

}  // namespace tvk::SE
