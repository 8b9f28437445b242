/*
 * Holds a script text and runs it through the ScriptManager service when the step ends.
 */
#include "Core/ScriptedEvents/CmdEvent.h"

#include "Tools/ScriptManager.h"
#include "mrl/Services.h"

namespace tvk::SE {

CmdEvent::CmdEvent(std::string command) : mCommand(std::move(command)) {}

void CmdEvent::End() { RunCommand(); }

// Without a registered ScriptManager the text is skipped and the step still ends normally.
void CmdEvent::RunCommand() const {
  if (const ScriptManager* scripts = mrl::Services::Get<ScriptManager>()) scripts->RunString(mCommand);
}

const mrl::Hash& CmdEvent::GetTypeName() const {
  static const mrl::Hash name("CmdEvent");
  return name;
}

}  // namespace tvk::SE
