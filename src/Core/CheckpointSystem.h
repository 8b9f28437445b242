#pragma once
#include <unordered_set>

#include "mrl/Delegate.h"
#include "mrl/DrawableGameComponent.h"
#include "mrl/Types.h"

namespace tvk {

namespace OC {
class Type_Checkpointable;
}

// Saves the checkpointable objects of the current level to numbered
// checkpoint files and restores them, over several frames in its draw. It
// starts with its enabled and visible flags clear: it draws only while a
// save or a restore is under way.
// A shell for now: its behaviour arrives with the checkpoints.
class CheckpointSystem : public mrl::DrawableGameComponent {
 public:
  explicit CheckpointSystem(mrl::Game& game);
  ~CheckpointSystem() override;

  // Fired with the level name and the slot before a restore starts.
  DelegateList<const char*, mrl::Uint32> OnCheckpointBeginLoad;
  // Fired with the level name and the slot once a restore has finished.
  DelegateList<const char*, mrl::Uint32> OnCheckpointLoad;
  // Fired when a save is scheduled, frames before it is written.
  DelegateList<> OnCheckpointScheduledSave;
  // Fired with the level name and the slot before and after a save.
  DelegateList<const char*, mrl::Uint32> OnCheckpointBeginSave;
  DelegateList<const char*, mrl::Uint32> OnCheckpointSave;

  // The components whose objects checkpoints keep; each registers while
  // it is initialised. Registering twice keeps one entry.
  void RegisterCheckpointable(OC::Type_Checkpointable* checkpointable);
  void UnregisterCheckpointable(OC::Type_Checkpointable* checkpointable);
  bool IsRegistered(const OC::Type_Checkpointable* checkpointable) const;

 private:
  std::unordered_set<OC::Type_Checkpointable*> mCheckpointables;
};

}  // namespace tvk
