/*
 * Ties the tag to the checkpoint system: registration follows joining the type group, and
 * unregistration comes before leaving it. Without a checkpoint system, the registration steps are
 * skipped.
 */
#include "ObjectComponents/Type_Checkpointable.h"

#include "Core/CheckpointSystem.h"
#include "mrl/Services.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Checkpointable> sStartup;
}

void Type_Checkpointable::Initialise() {
  TypeTag::Initialise();
  if (CheckpointSystem* checkpoints = mrl::Services::Get<CheckpointSystem>())
    checkpoints->RegisterCheckpointable(this);
}

void Type_Checkpointable::Shutdown() {
  if (CheckpointSystem* checkpoints = mrl::Services::Get<CheckpointSystem>())
    checkpoints->UnregisterCheckpointable(this);
  TypeTag::Shutdown();
}

}  // namespace tvk::OC
