#include "ObjectComponents/KillOnReload.h"

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::OC {

namespace {
const ComponentRegistrar<KillOnReload> sRegistrar;
}

void KillOnReload::Initialise() {
  if (LevelManager* levels = mrl::Services::Get<LevelManager>())
    levels->OnLevelBeginLoad.Add<KillOnReload, &KillOnReload::OnLevelReload>(this);
  if (CheckpointSystem* checkpoints = mrl::Services::Get<CheckpointSystem>())
    checkpoints->OnCheckpointBeginLoad.Add<KillOnReload, &KillOnReload::OnCheckpointReload>(this);
}

void KillOnReload::Shutdown() {
  if (LevelManager* levels = mrl::Services::Get<LevelManager>())
    levels->OnLevelBeginLoad.Remove<KillOnReload, &KillOnReload::OnLevelReload>(this);
  if (CheckpointSystem* checkpoints = mrl::Services::Get<CheckpointSystem>())
    checkpoints->OnCheckpointBeginLoad.Remove<KillOnReload, &KillOnReload::OnCheckpointReload>(this);
}

void KillOnReload::OnLevelReload(const char*) { DestroyOwner(); }

void KillOnReload::OnCheckpointReload(const char*, mrl::Uint32) { DestroyOwner(); }

// The object manager shuts this component down (leaving the event that is
// firing, which the event list allows) and deletes it once it is safe.
void KillOnReload::DestroyOwner() { mrl::ObjectManager::Instance().Destroy(mObject->GetName()); }

}  // namespace tvk::OC
