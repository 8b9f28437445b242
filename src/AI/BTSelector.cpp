/*
 * Registers the selector with the task factory; Run walks its children in stored order through
 * RunInOrder.
 */
#include "AI/BTSelector.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTSelector> sRegistration;
}

BTTask* BTSelector::Clone() const { return new BTSelector(*this); }

BTStatus BTSelector::Run() { return RunInOrder(mChildren, Failure); }

}  // namespace tvk
