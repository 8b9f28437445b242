#pragma once
#include "Core/ScriptedEvents/CmdEvent.h"

namespace tvk::SE {

// Runs a script text with the batch's focus object in the root slot "_sobj"
// (left as it is when there is none); "_sobj" is null afterwards.
class FocusObjectCmdEvent : public CmdEvent {
 public:
  using CmdEvent::CmdEvent;
  void End() override;
  const mrl::Hash& GetTypeName() const override;
};

}  // namespace tvk::SE
