#pragma once
#include <string>

#include "Core/ScriptedEvents/ScriptEvent.h"

namespace tvk::SE {

// Runs a script text once when it ends. Errors in the text are logged by
// the script host; the batch goes on.
class CmdEvent : public ScriptEvent {
 public:
  explicit CmdEvent(std::string command);
  void End() override;
  const mrl::Hash& GetTypeName() const override;

 protected:
  void RunCommand() const;

  std::string mCommand;
};

}  // namespace tvk::SE
