/*
 * Registers the random selector; each Run walks the current shuffled order through RunInOrder, as
 * the plain selector walks its children.
 */
#include "AI/BTRandomSelector.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTRandomSelector> sRegistration;
}

BTTask* BTRandomSelector::Clone() const { return new BTRandomSelector(*this); }

BTStatus BTRandomSelector::Run() { return RunInOrder(CurrentOrder(), Failure); }

}  // namespace tvk
