/*
 * Registers the parallel sequence; Failure ends the Run, while Success only deactivates that child
 * until all have succeeded.
 */
#include "AI/BTParallelSequence.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTParallelSequence> sRegistration;
}

BTTask* BTParallelSequence::Clone() const { return new BTParallelSequence(*this); }

BTStatus BTParallelSequence::Run() { return RunActive(Failure, Success); }

}  // namespace tvk
