#include "Core/ScriptedEventSystem.h"

#include <Bind/Bind.h>

#include <iterator>

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "Core/ScriptEventBatch.h"
#include "ObjectComponents/CameraShake.h"
#include "ObjectComponents/CinematicCamControl.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_Player.h"
#include "Physics/Body.h"
#include "Tools/Script.h"
#include "Tools/ScriptEngine.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileInfo.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Input/InputFilter.h"
#include "vlm/Input/KeyboardManager.h"
#include "vlm/Input/MouseManager.h"
#include "vlm/util/XMLObject.h"

namespace tvk {

const char* const ScriptedEventSystem::sCameraObjectName = "__SCRIPTED_EVENT_CAMERA__";
mrl::Uint32 ScriptedEventSystem::sInputPauseCount = 0;
mrl::Uint32 ScriptedEventSystem::sCameraToggleCount = 0;
mrl::Hash ScriptedEventSystem::sPreviousCamera;
mrl::Uint32 ScriptedEventSystem::sObjectNumber = 0;

namespace {

const mrl::Hash& CameraObjectName() {
  static const mrl::Hash name(ScriptedEventSystem::sCameraObjectName);
  return name;
}

// The cut-scene layer of both input managers; a stack of one layer has none.
template <class Manager>
void SetCutsceneLayer(bool active) {
  Manager* manager = mrl::Services::Get<Manager>();
  if (manager && manager->GetFilter().Size() > 1) manager->GetFilter().Set(vlm::FILTER_CUTSCENE, active);
}

// The players stop where they stand: their steering targets are cleared and
// their bodies lose velocity and acceleration.
void StopPlayers() {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  const mrl::ObjectNameList* players = objects.GetGroups().Get(mrl::ComponentType<OC::Type_Player>());
  if (!players) return;
  for (const mrl::Hash& name : *players) {
    mrl::Object* player = objects.Get(name);
    if (!player) continue;
    if (OC::Steering* steering = player->GetComponents().Get<OC::Steering>()) steering->ClearTarget();
    const OC::Physics* physics = player->GetComponents().Get<OC::Physics>();
    if (Body* body = physics ? physics->GetBody() : nullptr) {
      body->mVelocity = {0.0f, 0.0f, 0.0f};
      body->mAcceleration = {0.0f, 0.0f, 0.0f};
    }
  }
}

void FireInputEvent(DelegateList<> ScriptedEventSystem::*list) {
  if (ScriptedEventSystem* system = mrl::Services::Get<ScriptedEventSystem>()) (system->*list).Fire();
}

}  // namespace

ScriptedEventSystem::ScriptedEventSystem(mrl::Game& game) : mrl::GameComponent(game) {}

ScriptedEventSystem::~ScriptedEventSystem() {
  Unhook();
  for (const auto& batch : mBatches) batch->ShutdownEvents();
}

void ScriptedEventSystem::Initialise() {
  Hook();
  CreateCamera();
}

void ScriptedEventSystem::Shutdown() {
  ClearBatches();
  mrl::ObjectManager::Instance().Destroy(CameraObjectName());
  SetScriptSlot("_scam", static_cast<OC::CinematicCamControl*>(nullptr));
  Unhook();
}

void ScriptedEventSystem::Hook() {
  if (mLevelUnloadHook.IsJoined() || mCheckpointBeginLoadHook.IsJoined()) return;
  mLevelUnloadHook.Join<&ScriptedEventSystem::OnLevelUnload>(this, EventHook::OfService(&LevelManager::OnLevelUnload));
  mCheckpointBeginLoadHook.Join<&ScriptedEventSystem::OnCheckpointBeginLoad>(
      this, EventHook::OfService(&CheckpointSystem::OnCheckpointBeginLoad));
}

void ScriptedEventSystem::Unhook() {
  mLevelUnloadHook.Release();
  mCheckpointBeginLoadHook.Release();
}

void ScriptedEventSystem::OnLevelUnload() { ClearBatches(); }

void ScriptedEventSystem::OnCheckpointBeginLoad(const char*, mrl::Uint32) { ClearBatches(); }

void ScriptedEventSystem::CreateCamera() {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* camera = objects.CreateUninitialised<vlm::XMLObject>(CameraObjectName());
  if (!camera) return;
  objects.InitialiseObject(camera);
  // Added to an initialised object, each component initialises at once, so
  // the control and the shake find the camera and Transform before them.
  mrl::ObjectComponentTable& components = camera->GetComponents();
  components.Add<OC::Transform>();
  components.Add<OC::Type_Camera>();
  OC::CinematicCamControl* control = components.Add<OC::CinematicCamControl>();
  components.Add<OC::CameraShake>();
  SetScriptSlot("_scam", control);
}

template <class T>
void ScriptedEventSystem::SetScriptSlot(const char* name, T* value) {
  ScriptEngine& engine = CreateScriptEngine();
  if (engine.IsOpen()) bind::Table::Root(engine.GetVM()).SetValue(name, value);
}

void ScriptedEventSystem::Update(const mrl::GameTime& gameTime) {
  const float seconds = static_cast<float>(gameTime.GetElapsedSeconds());
  const mrl::ObjectManager::EventWalkScope walk;
  ++mUpdateDepth;
  const std::uint64_t clearCount = mClearCount;
  // A clear during the walk ends it: the batches it walked are gone, and
  // batches queued after the clear play from the next frame.
  for (auto position = mBatches.begin(); clearCount == mClearCount && position != mBatches.end();) {
    switch ((*position)->Step(seconds)) {
      case ScriptEventBatch::StepResult::Waiting:
        ++position;
        break;
      case ScriptEventBatch::StepResult::Finished:
        position = FinishBatch(position);
        break;
      case ScriptEventBatch::StepResult::ShutDown:
        break;
    }
  }
  if (--mUpdateDepth == 0) mRetired.clear();
}

ScriptedEventSystem::BatchList::iterator ScriptedEventSystem::FinishBatch(BatchList::iterator position) {
  std::unique_ptr<ScriptEventBatch> finished = std::move(*position);
  const auto next = mBatches.erase(position);
  // Listeners and step shutdowns may run scripts that clear the list; the
  // finished batch is no longer in it, and the caller checks the clear
  // count before it uses the position returned.
  OnBatchFinished.Fire();
  finished->ShutdownEvents();
  return next;
}

void ScriptedEventSystem::RunEvent(const std::string& path) {
  const mrl::FileInfo file(path);
  if (!file.Exists()) {
    MRL_LOG(mrl::LOG_ERROR) << "Error running scripted event. File not found: " << path;
    return;
  }
  ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
  Script* script = scripts ? scripts->LoadFile(file) : nullptr;
  if (!script) return;
  // Held across the run: the script may unload itself meanwhile.
  const std::shared_ptr<Script> held = script->Share();

  auto batch = std::make_unique<ScriptEventBatch>();
  ScriptEventBatch* outer = mBuildingBatch;
  mBuildingBatch = batch.get();
  SetScriptSlot("_seb", batch.get());
  script->Run();
  mBuildingBatch = outer;
  SetScriptSlot("_seb", outer);
  // Every run compiles the file afresh. A nested run of the same file has
  // unloaded it already.
  if (scripts->Get(script->GetId()) == script) scripts->Unload(script);

  mBatches.push_back(std::move(batch));
  OnBatchStarted.Fire();
}

void ScriptedEventSystem::ClearBatches() {
  if (mBatches.empty()) return;
  ++mClearCount;
  BatchList cleared;
  cleared.swap(mBatches);
  // Shutting a step down may run scripts (input given back) that queue new
  // batches or clear again: those reach the fresh list only.
  for (const auto& batch : cleared) batch->ShutdownEvents();
  // A step of one of these batches may be running: keep them until the
  // update has returned from it.
  if (mUpdateDepth > 0) mRetired.splice(mRetired.end(), cleared);
}

ScriptEventBatch* ScriptedEventSystem::GetBatch(size_t position) const {
  if (position >= mBatches.size()) return nullptr;
  return std::next(mBatches.begin(), static_cast<std::ptrdiff_t>(position))->get();
}

mrl::Object* ScriptedEventSystem::GetCameraObject() {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* camera = objects.Get(CameraObjectName());
  return camera && !objects.IsDestroying(camera) ? camera : nullptr;
}

OC::Type_Camera* ScriptedEventSystem::GetCamera() {
  mrl::Object* camera = GetCameraObject();
  return camera ? camera->GetComponents().Get<OC::Type_Camera>() : nullptr;
}

OC::CinematicCamControl* ScriptedEventSystem::GetCinematicControl() {
  mrl::Object* camera = GetCameraObject();
  return camera ? camera->GetComponents().Get<OC::CinematicCamControl>() : nullptr;
}

void ScriptedEventSystem::TakeInputPause() {
  if (++sInputPauseCount != 1) return;
  SetCutsceneLayer<vlm::KeyboardManager>(true);
  SetCutsceneLayer<vlm::MouseManager>(true);
  FireInputEvent(&ScriptedEventSystem::OnInputPaused);
  StopPlayers();
}

void ScriptedEventSystem::GiveBackInputPause(bool announceFirst) {
  if (sInputPauseCount == 0) return;
  if (--sInputPauseCount != 0) return;
  if (announceFirst) FireInputEvent(&ScriptedEventSystem::OnInputUnpaused);
  SetCutsceneLayer<vlm::MouseManager>(false);
  SetCutsceneLayer<vlm::KeyboardManager>(false);
  if (!announceFirst) FireInputEvent(&ScriptedEventSystem::OnInputUnpaused);
}

}  // namespace tvk
