/*
 * Registers the random sequence; each Run walks the current shuffled order through RunInOrder, as
 * the plain sequence walks its children.
 */
#include "AI/BTRandomSequence.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTRandomSequence> sRegistration;
}

BTTask* BTRandomSequence::Clone() const { return new BTRandomSequence(*this); }

BTStatus BTRandomSequence::Run() { return RunInOrder(CurrentOrder(), Success); }

}  // namespace tvk
