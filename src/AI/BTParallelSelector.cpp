/*
 * Registers the parallel selector; Success ends the Run, while Failure only deactivates that child
 * until all have failed.
 */
#include "AI/BTParallelSelector.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTParallelSelector> sRegistration;
}

BTTask* BTParallelSelector::Clone() const { return new BTParallelSelector(*this); }

BTStatus BTParallelSelector::Run() { return RunActive(Success, Failure); }

}  // namespace tvk
