/*
 * Registers the condition leaf; each tick calls the script's Test with no arguments and returns
 * its status.
 */
#include "AI/BTCondition.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTCondition> sRegistration;
}

BTCondition::BTCondition() : BTScriptLeaf("SCT_BT_CommonConditions") {}

BTTask* BTCondition::Clone() const { return new BTCondition(*this); }

BTStatus BTCondition::Run() { return CallForStatus("Test"); }

}  // namespace tvk
