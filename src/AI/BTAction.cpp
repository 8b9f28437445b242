/*
 * Registers the action leaf. Each tick hands the frame's seconds to the script's Run and returns
 * the status it gives.
 */
#include "AI/BTAction.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTAction> sRegistration;
}

BTAction::BTAction() : BTScriptLeaf("SCT_BT_CommonActions") {}

BTTask* BTAction::Clone() const { return new BTAction(*this); }

BTStatus BTAction::Run() { return CallForStatus("Run", FrameSeconds()); }

void BTAction::Reset() { CallQuietly("Reset"); }

}  // namespace tvk
