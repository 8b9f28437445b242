#include "Core/CheckpointSystem.h"

#include <algorithm>
#include <vector>

#include "Core/LevelManager.h"
#include "Core/LoadQueue.h"
#include "Core/MiniDumper.h"
#include "Core/PauseSystem.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "Physics/Body.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Type_Checkpointable.h"
#include "ObjectComponents/Type_Nosave.h"
#include "mrl/FileInfo.h"
#include "mrl/FileSystem.h"
#include "mrl/GameStateManager.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "mrl/ObjectComponentTable.h"
#include "mrl/ObjectManager.h"
#include "mrl/ObjectRegistry.h"
#include "mrl/Services.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"
#include "vlm/util/XMLObject.h"

namespace tvk {

const char* const CheckpointSystem::sRootTagName = "Checkpoint";

CheckpointSystem::CheckpointSystem(mrl::Game& game)
    : mrl::DrawableGameComponent(game), mFolder(CheckpointFolder.GetPath()) {
  mEnabled = false;
  mVisible = false;
  mRestore.SetCreatedHook(&CheckpointSystem::StopPhysicsBody);
}

CheckpointSystem::~CheckpointSystem() {
  // The level-load hook lets go by itself; requests still queued go with us.
  if (mLevels && mLevels == mrl::Services::Get<LevelManager>()) mLevels->GetLoadQueue().Forget(this);
}

void CheckpointSystem::Initialise() {
  mrl::DrawableGameComponent::Initialise();
  if (mLevels) return;
  mLevels = mrl::Services::Get<LevelManager>();
  mLevelLoadHook.Join<&CheckpointSystem::OnLevelLoaded>(this, EventHook::OfService(&LevelManager::OnLevelLoad));
}

void CheckpointSystem::Shutdown() {
  mLevelLoadHook.Release();
  if (mLevels) mLevels->GetLoadQueue().Forget(this);
  mLevels = nullptr;
  mrl::DrawableGameComponent::Shutdown();
}

void CheckpointSystem::SetFolder(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  mFolder = std::move(folder);
}

std::string CheckpointSystem::FileNamePart(const std::string& levelName) {
  // A name such as "../x" or "a/b" keeps only its last part; "." and ".."
  // alone name no file of their own.
  std::string name = mrl::FileInfo(levelName).GetName();
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name == "." || name == "..") name.clear();
  return name;
}

std::string CheckpointSystem::SlotPath(mrl::Uint32 slot) const {
  return mFolder + mLevelName + "." + std::to_string(slot);
}

// -------------------------------------------------------- checkpointables

void CheckpointSystem::RegisterCheckpointable(OC::Type_Checkpointable* checkpointable) {
  if (checkpointable) mCheckpointables.insert(checkpointable);
}

void CheckpointSystem::UnregisterCheckpointable(OC::Type_Checkpointable* checkpointable) {
  mCheckpointables.erase(checkpointable);
}

bool CheckpointSystem::IsRegistered(const OC::Type_Checkpointable* checkpointable) const {
  return mCheckpointables.contains(const_cast<OC::Type_Checkpointable*>(checkpointable));
}

// ------------------------------------------------------------------ frames

void CheckpointSystem::UpdateVisible() { mVisible = mSaveCountdown > 0 || mRestoreState != sRestoreIdle; }

void CheckpointSystem::Draw(const mrl::GameTime&) {
  // A save waits for a restore under way: written in between, it would hold
  // a level whose checkpointables are destroyed or half rebuilt. It counts
  // on once the restore is done, and this system draws until both are.
  if (mRestoreState >= 1) {
    if (--mRestoreState == 0) mRestoreState = sRestoring;
    return;
  }
  if (mRestoreState == sRestoring) {
    RestoreStep();
    return;
  }
  if (mSaveCountdown >= 1 && --mSaveCountdown == 0) {
    UpdateVisible();
    // Taken before the write: its save event may schedule the next slot,
    // and the current slot is the one written here.
    const mrl::Uint32 slot = mScheduledSlot;
    if (WriteSlot(slot)) mCurrentSlot = slot;
  }
}

// ------------------------------------------------------------------ saving

void CheckpointSystem::OnLevelLoaded(const char* levelName) {
  mCurrentSlot = 0;
  mLevelName = FileNamePart(levelName ? levelName : "");
  WriteSlot(0);
}

bool CheckpointSystem::Save(mrl::Uint32 slot) {
  if (slot <= mCurrentSlot) return false;
  mSaveCountdown = sSaveCountdownFrames;
  mScheduledSlot = slot;
  mVisible = true;
  {
    const mrl::ObjectManager::EventWalkScope walk;
    OnCheckpointScheduledSave.Fire();
  }
  return true;
}

bool CheckpointSystem::WriteSlot(mrl::Uint32 slot) {
  {
    const mrl::ObjectManager::EventWalkScope walk;
    OnCheckpointBeginSave.Fire(mLevelName.c_str(), slot);
  }
  const std::string path = SlotPath(slot);
  bool written = false;
  if (mLevelName.empty()) {
    MRL_LOG(mrl::LOG_ERROR) << "Unable to save checkpoint file " << path << " (no level name)";
  } else if (!FolderIsOwn()) {
    MRL_LOG(mrl::LOG_ERROR) << "Unable to save checkpoint file " << path << " (its folder is refused)";
  } else {
    try {
      vlm::xml::Document document;
      vlm::xml::Element root = document.AppendElement(sRootTagName);
      WriteObjects(root);
      document.SaveFile(path);
      written = true;
    } catch (const vlm::xml::Exception& error) {
      MRL_LOG(mrl::LOG_ERROR) << "Unable to save checkpoint file " << path << " (" << error.what() << ")";
    }
  }
  {
    const mrl::ObjectManager::EventWalkScope walk;
    OnCheckpointSave.Fire(mLevelName.c_str(), slot, written);
  }
  return written;
}

// The per-user folder check of every private file: created 0700 when
// missing, refused (and logged) when a link or anything but a folder has
// its name, so that slots are never written or read through a link.
bool CheckpointSystem::FolderIsOwn() const {
  return mrl::FileSystem::Instance().PrivateFolderCreate(mFolder);
}

void CheckpointSystem::WriteObjects(vlm::xml::Element& root) const {
  // In name order, so that the same state always gives the same file.
  std::vector<const vlm::XMLObject*> objects;
  objects.reserve(mCheckpointables.size());
  for (const OC::Type_Checkpointable* checkpointable : mCheckpointables) {
    const mrl::Object* object = checkpointable->GetObject();
    if (!checkpointable->mSaveEnabled || !object || object->IsDestroying()) continue;
    if (object->GetComponents().Get<OC::Type_Nosave>()) continue;
    if (const auto* xmlObject = dynamic_cast<const vlm::XMLObject*>(object)) objects.push_back(xmlObject);
  }
  std::sort(objects.begin(), objects.end(), [](const vlm::XMLObject* left, const vlm::XMLObject* right) {
    return left->GetName().GetText() < right->GetName().GetText();
  });
  for (const vlm::XMLObject* object : objects) {
    vlm::xml::Element element = root.AppendElement(vlm::XMLObject::sObjectTagName);
    element.SetAttribute("name", object->GetName().GetText());
    object->Serialise(&element, 0);
  }
}

// --------------------------------------------------------------- restoring

LoadQueue* CheckpointSystem::GetLoadQueue() const { return mLevels ? &mLevels->GetLoadQueue() : nullptr; }

void CheckpointSystem::Load() {
  if (LoadQueue* loads = GetLoadQueue())
    loads->Ask(this, [this] { Restore(); });
  else
    Restore();
}

void CheckpointSystem::Restore() {
  const std::string path = SlotPath(mCurrentSlot);
  if (mLevelName.empty() || !mrl::FileInfo(path).Exists()) return;
  if (mRestoreState != sRestoreIdle) {
    // Only without a level manager: its queue never starts two restores.
    MRL_LOG(mrl::LOG_WARNING) << "Checkpoint " << path << " not loaded: a restore is already under way.";
    return;
  }
  if (!FolderIsOwn()) {
    MRL_LOG(mrl::LOG_ERROR) << "Unable to load checkpoint file: " << path << " (its folder is refused)";
    return;
  }
  vlm::xml::Document document;
  vlm::xml::Element firstObject;
  if (!ReadCheckpoint(path, document, firstObject)) return;
  // Under way until FinishRestore.
  if (LoadQueue* loads = GetLoadQueue()) loads->Begin();
  SetLevelScriptStatesPaused(true);
  {
    const mrl::ObjectManager::EventWalkScope walk;
    OnCheckpointBeginLoad.Fire(mLevelName.c_str(), mCurrentSlot);
  }
  const std::vector<mrl::Hash> restored = NamesOfObjects(firstObject);
  BeginRestore(std::move(document), firstObject, path);
  DestroyObjectsNamed(restored);
}

bool CheckpointSystem::ReadCheckpoint(const std::string& path, vlm::xml::Document& document,
                                      vlm::xml::Element& firstObject) const {
  try {
    document.LoadFile(path);
    const vlm::xml::Element root = document.RequireFirstChildElement(sRootTagName);
    // A checkpoint without objects is what a level without saved
    // checkpointables writes: it restores nothing, and the events still fire.
    firstObject = root.FirstChildElement(vlm::XMLObject::sObjectTagName);
    for (vlm::xml::Element object = firstObject; object;
         object = object.NextSiblingElement(vlm::XMLObject::sObjectTagName)) {
      std::string problem;
      if (!CheckObject(object, problem)) {
        MRL_LOG(mrl::LOG_ERROR) << "Unable to load checkpoint file: " << path << " (line " << object.GetRow() << ": "
                                << problem << ")";
        return false;
      }
    }
  } catch (const vlm::xml::Exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Unable to load checkpoint file: " << path << " (" << error.what() << ")";
    return false;
  }
  return true;
}

bool CheckpointSystem::CheckObject(const vlm::xml::Element& object, std::string& problem) {
  if (object.GetAttribute("name").empty()) {
    problem = "an object without a name";
    return false;
  }
  const mrl::ObjectRegistry& registry = mrl::ObjectRegistry::Instance();
  for (vlm::xml::Element component = object.FirstChildElement(vlm::XMLObject::sComponentTagName); component;
       component = component.NextSiblingElement(vlm::XMLObject::sComponentTagName)) {
    const std::string type = component.GetAttribute(vlm::XMLObject::sComponentTypeAttributeName);
    if (type.empty() || !registry.IsComponentRegistered(mrl::Hash(type))) {
      problem = "object " + object.GetAttribute("name") + " has a component of the unknown type \"" + type + "\"";
      return false;
    }
  }
  return true;
}

void CheckpointSystem::SetLevelScriptStatesPaused(bool paused) const {
  if (!mLevels) return;
  mrl::GameStateManager& states = mrl::GameStateManager::Instance();
  for (const std::string& name : mLevels->GetLevelScriptStateNames()) {
    if (paused)
      states.PausePersistent(mrl::Hash(name));
    else
      states.ResumePersistent(mrl::Hash(name));
  }
}

void CheckpointSystem::BeginRestore(vlm::xml::Document document, vlm::xml::Element firstObject,
                                    const std::string& path) {
  if (PauseSystem* pauses = mrl::Services::Get<PauseSystem>()) pauses->set(sRestorePauseMask);
  if (RenderPassManager* passes = mrl::Services::Get<RenderPassManager>()) passes->mVisible = false;
  mRestoreState = sRestoreCountdownFirst;
  mVisible = true;
  mRestore.Start(std::move(document), firstObject, path);
}

std::vector<mrl::Hash> CheckpointSystem::NamesOfObjects(vlm::xml::Element firstObject) {
  std::vector<mrl::Hash> names;
  for (vlm::xml::Element object = firstObject; object;
       object = object.NextSiblingElement(vlm::XMLObject::sObjectTagName))
    names.emplace_back(object.GetAttribute("name"));
  return names;
}

void CheckpointSystem::DestroyObjectsNamed(const std::vector<mrl::Hash>& names) {
  // Whatever holds a name the file restores goes, checkpointable or not:
  // the restored object takes the name. A destroyed checkpointable erases
  // itself from the set, later when its destruction waits for an event
  // walk: it leaves the set now, so that no save writes it meanwhile.
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  const mrl::ObjectManager::EventWalkScope walk;
  for (const mrl::Hash& name : names) {
    mrl::Object* object = objects.Get(name);
    if (!object) continue;
    if (auto* checkpointable = object->GetComponents().Get<OC::Type_Checkpointable>())
      mCheckpointables.erase(checkpointable);
    objects.Destroy(object);
  }
}

void CheckpointSystem::StopPhysicsBody(mrl::Object& object) {
  if (const OC::Physics* physics = object.GetComponents().Get<OC::Physics>())
    if (Body* body = physics->GetBody()) body->Stop();
}

void CheckpointSystem::RestoreStep() {
  if (mRestore.Step()) FinishRestore();
}

void CheckpointSystem::FinishRestore() {
  if (PauseSystem* pauses = mrl::Services::Get<PauseSystem>()) pauses->unset(sRestorePauseMask);
  if (RenderPassManager* passes = mrl::Services::Get<RenderPassManager>()) passes->mVisible = true;
  mRestoreState = sRestoreIdle;
  UpdateVisible();
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->mUseQuadTree = true;
  {
    const mrl::ObjectManager::EventWalkScope walk;
    OnCheckpointLoad.Fire(mLevelName.c_str(), mCurrentSlot);
  }
  SetLevelScriptStatesPaused(false);
  // What was asked for meanwhile runs now, the restore complete.
  if (LoadQueue* loads = GetLoadQueue()) loads->End();
}

}  // namespace tvk
