#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "Tools/EventHook.h"
#include "mrl/Delegate.h"
#include "mrl/GameComponent.h"
#include "mrl/Hash.h"
#include "mrl/Types.h"

namespace mrl {
class Object;
}

namespace tvk {

class ScriptEventBatch;

namespace OC {
class Type_Camera;
class CinematicCamControl;
}  // namespace OC

// Plays the cut scenes written as event scripts. "runevent" runs an event
// script once while the root slot "_seb" holds a new batch; the script's
// commands append steps, and the batch then plays over the following frames,
// one step after another, several batches side by side. A level unload, the
// start of a checkpoint restore and the service's shutdown discard every
// batch; each step is shut down, so input pauses and camera switch-ons the
// batch held are given back. The pause bit SCRIPTED_EVENTS (or "enabled")
// holds every batch where it stands.
//
// The service owns the cut-scene camera, the object
// "__SCRIPTED_EVENT_CAMERA__" with a Transform, a camera, a cinematic
// control and a camera shake; scripts reach its control as "_scam". Steps
// find the camera by that name at each use, so destroying the object, or
// removing one of its components, leaves them nothing to hold.
class ScriptedEventSystem : public mrl::GameComponent {
 public:
  explicit ScriptedEventSystem(mrl::Game& game);
  ~ScriptedEventSystem() override;

  // Hooks the level unload and checkpoint restore, creates the cut-scene
  // camera and sets "_scam".
  void Initialise() override;
  // Clears every batch, destroys the camera, sets "_scam" to null, unhooks.
  void Shutdown() override;
  // One step of every queued batch, in queuing order, with the frame's
  // elapsed seconds; finished batches fire OnBatchFinished and go.
  void Update(const mrl::GameTime& gameTime) override;

  // Builds a batch by running the event script in that file and queues it.
  // A missing file is logged and queues nothing. A nested call (an event
  // script that runs another) gives "_seb" back to the outer batch after.
  void RunEvent(const std::string& path);
  // Discards every queued batch without OnBatchFinished, shutting each step
  // down once. Safe from inside a step: the batches are deleted when the
  // step has returned, and nothing of them is touched meanwhile.
  void ClearBatches();

  size_t GetBatchCount() const { return mBatches.size(); }
  // The queued batch at that position (0 is the oldest), or null.
  ScriptEventBatch* GetBatch(size_t position) const;
  // The batch being built by the running event script, or null.
  ScriptEventBatch* GetBuildingBatch() const { return mBuildingBatch; }

  DelegateList<> OnBatchStarted;
  // Fired when player input becomes paused, and when it is given back.
  DelegateList<> OnInputPaused;
  DelegateList<> OnInputUnpaused;
  DelegateList<> OnBatchFinished;

  // The cut-scene camera object and its components, looked up by name now;
  // null when missing or being destroyed.
  static mrl::Object* GetCameraObject();
  static OC::Type_Camera* GetCamera();
  static OC::CinematicCamControl* GetCinematicControl();

  // Counted input pauses of all batches: the first one switches the
  // cut-scene input layer on in both input managers, stops the players and
  // fires OnInputPaused; giving back the last one switches it off again and
  // fires OnInputUnpaused (before the layers are switched off when
  // announceFirst is set). Giving back at a count of 0 does nothing.
  static void TakeInputPause();
  static void GiveBackInputPause(bool announceFirst);

  static const char* const sCameraObjectName;  // "__SCRIPTED_EVENT_CAMERA__"

  // State shared by the service and its steps, one for the program.
  static mrl::Uint32 sInputPauseCount;
  static mrl::Uint32 sCameraToggleCount;
  // The camera that was active when the cut-scene camera was switched on.
  static mrl::Hash sPreviousCamera;
  // Running number of the names of objects that steps create; never reset.
  static mrl::Uint32 sObjectNumber;

 private:
  using BatchList = std::list<std::unique_ptr<ScriptEventBatch>>;

  void OnLevelUnload();
  void OnCheckpointBeginLoad(const char* level, mrl::Uint32 slot);
  void Hook();
  void Unhook();
  void CreateCamera();
  // Writes a root slot of the script machine (a null pointer gives null).
  template <class T>
  static void SetScriptSlot(const char* name, T* value);
  // Unlinks the batch at the position, fires OnBatchFinished and deletes it
  // with its steps; the position of the batch after it.
  BatchList::iterator FinishBatch(BatchList::iterator position);

  BatchList mBatches;
  // Batches cleared while a step ran, deleted when the update ends.
  BatchList mRetired;
  ScriptEventBatch* mBuildingBatch = nullptr;
  int mUpdateDepth = 0;
  std::uint64_t mClearCount = 0;
  // The level unloads and checkpoint restores that clear the batches.
  EventHook mLevelUnloadHook;
  EventHook mCheckpointBeginLoadHook;
};

}  // namespace tvk
