/*
 * Registers the reference task with the task factory and runs whatever first child it was given.
 */
#include "AI/BTTaskReference.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTTaskReference> sRegistration;
}

BTTask* BTTaskReference::Clone() const { return new BTTaskReference(*this); }

BTStatus BTTaskReference::Run() { return RunFirstChild(); }

}  // namespace tvk
