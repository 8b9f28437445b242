/*
 * Registers the sequence with the task factory; Run walks its children in stored order through
 * RunInOrder.
 */
#include "AI/BTSequence.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTSequence> sRegistration;
}

BTTask* BTSequence::Clone() const { return new BTSequence(*this); }

BTStatus BTSequence::Run() { return RunInOrder(mChildren, Success); }

}  // namespace tvk
