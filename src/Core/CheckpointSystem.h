#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "Core/TimeSlicedObjectBuild.h"
#include "Tools/EventHook.h"
#include "mrl/Delegate.h"
#include "mrl/DrawableGameComponent.h"
#include "mrl/Hash.h"
#include "mrl/Types.h"

namespace mrl {
class Object;
}

namespace vlm::xml {
class Document;
class Element;
}  // namespace vlm::xml

namespace tvk {

class LevelManager;
class LoadQueue;

namespace OC {
class Type_Checkpointable;
}

// Saves the checkpointable objects of the current level to numbered
// checkpoint files ("checkpoints/<level>.<slot>" in the per-user folder) and
// restores them. It starts with its enabled and visible flags clear: it
// draws only while a save or a restore is under way.
//
// Slot 0 is written as soon as a level has loaded. Save(slot) asks for a
// higher slot, written on the third draw counted from the frame of the call.
// Load() restores the last slot written or loaded: the whole file is read
// and checked first, then the objects the file holds are destroyed and
// built again from it over the following frames, everything paused, each
// with its physics body at rest. Checkpointables the file does not hold
// (not saved, or made since) stay as they are. Restores share the level
// manager's load queue: one asked for while a level load or another restore
// is under way waits until that one has finished, and a level load asked for
// during a restore waits for it.
class CheckpointSystem : public mrl::DrawableGameComponent {
 public:
  static constexpr int32_t sRestoreIdle = 0;
  static constexpr int32_t sRestoreCountdownFirst = 2;
  static constexpr int32_t sRestoring = INT32_MIN;
  static constexpr int32_t sSaveCountdownFrames = 3;
  static constexpr unsigned int sRestorePauseMask = 63;
  static const char* const sRootTagName;  // "Checkpoint"

  explicit CheckpointSystem(mrl::Game& game);
  ~CheckpointSystem() override;

  // Fired with the level name and the slot before a restore starts.
  DelegateList<const char*, mrl::Uint32> OnCheckpointBeginLoad;
  // Fired with the level name and the slot once a restore has finished.
  DelegateList<const char*, mrl::Uint32> OnCheckpointLoad;
  // Fired when a save is scheduled, frames before it is written.
  DelegateList<> OnCheckpointScheduledSave;
  // Fired with the level name and the slot before a save.
  DelegateList<const char*, mrl::Uint32> OnCheckpointBeginSave;
  // Fired after every save with the level name, the slot and whether the
  // file was written: a refused or failed save fires it too (written
  // false), so that what a listener changed for the save is put back.
  // Scripts hear a written save as "OnCheckpointSave" and any other as
  // "OnCheckpointSaveFailed", never a failure as success.
  DelegateList<const char*, mrl::Uint32, bool> OnCheckpointSave;

  // Hooks the level manager's load event.
  void Initialise() override;
  void Shutdown() override;
  void Update(const mrl::GameTime&) override {}
  // The save countdown, then the restore countdown and steps.
  void Draw(const mrl::GameTime& gameTime) override;

  // Schedules a save of a slot above the current one; false otherwise.
  bool Save(mrl::Uint32 slot);
  // Restores the current slot (the one current when the restore starts); a
  // missing file does nothing, a damaged one is logged and changes nothing.
  // Slots are neither written nor read when the checkpoint folder is a link
  // (logged).
  void Load();

  // The components whose objects checkpoints keep; each registers while
  // it is initialised. Registering twice keeps one entry.
  void RegisterCheckpointable(OC::Type_Checkpointable* checkpointable);
  void UnregisterCheckpointable(OC::Type_Checkpointable* checkpointable);
  bool IsRegistered(const OC::Type_Checkpointable* checkpointable) const;
  size_t GetCheckpointableCount() const { return mCheckpointables.size(); }

  // What the level manager's load event does: slot 0 of that level, written
  // at once.
  void OnLevelLoaded(const char* levelName);

  const std::string& GetLevelName() const { return mLevelName; }
  mrl::Uint32 GetCurrentSlot() const { return mCurrentSlot; }
  int32_t GetRestoreState() const { return mRestoreState; }
  bool IsRestoring() const { return mRestoreState != sRestoreIdle; }
  int32_t GetSaveCountdown() const { return mSaveCountdown; }
  // The folder of the checkpoint files, ending in "/"; the per-user
  // "checkpoints/" unless set otherwise.
  const std::string& GetFolder() const { return mFolder; }
  void SetFolder(std::string folder);
  std::string SlotPath(mrl::Uint32 slot) const;
  void SetRestoreClock(TimeSlicedObjectBuild::Clock clock) { mRestore.SetClock(std::move(clock)); }
  const TimeSlicedObjectBuild& GetRestore() const { return mRestore; }

  // The file-name part of a level name: what checkpoint file names begin
  // with, never a path.
  static std::string FileNamePart(const std::string& levelName);

 private:
  bool WriteSlot(mrl::Uint32 slot);
  // Whether the checkpoint folder is a folder of our own (never a link).
  bool FolderIsOwn() const;
  void WriteObjects(vlm::xml::Element& root) const;
  // Reads and checks the whole file; false, logged, when it is damaged.
  bool ReadCheckpoint(const std::string& path, vlm::xml::Document& document, vlm::xml::Element& firstObject) const;
  static bool CheckObject(const vlm::xml::Element& object, std::string& problem);
  // Load as it runs from the load queue.
  void Restore();
  void BeginRestore(vlm::xml::Document document, vlm::xml::Element firstObject, const std::string& path);
  void DestroyObjectsNamed(const std::vector<mrl::Hash>& names);
  static std::vector<mrl::Hash> NamesOfObjects(vlm::xml::Element firstObject);
  static void StopPhysicsBody(mrl::Object& object);
  // The load queue of the level manager, null without one.
  LoadQueue* GetLoadQueue() const;
  void RestoreStep();
  void FinishRestore();
  void SetLevelScriptStatesPaused(bool paused) const;
  void UpdateVisible();

  std::string mLevelName;
  mrl::Uint32 mCurrentSlot = 0;
  int32_t mRestoreState = sRestoreIdle;
  LevelManager* mLevels = nullptr;
  // OnLevelLoaded on the level manager's OnLevelLoad.
  EventHook mLevelLoadHook;
  std::unordered_set<OC::Type_Checkpointable*> mCheckpointables;
  // The restored objects and the document they come from.
  TimeSlicedObjectBuild mRestore;
  int32_t mSaveCountdown = 0;
  mrl::Uint32 mScheduledSlot = 0;
  std::string mFolder;
};

}  // namespace tvk
