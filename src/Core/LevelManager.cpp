/*
 * Loads levels from "levels/<name>.xml", builds them over several frames, saves them back, unloads
 * them and keeps the default camera. Load and Unload go through the load queue; LoadNow resets the
 * properties, unloads the old level, reads the file and fires OnLevelBeginLoad, and StartBuild
 * then pauses the game and hides the render passes. Draw then steps the build state: two countdown
 * frames, with the grid created on the second, then one build step per frame until FinishBuild
 * shows the render passes again, fires OnLevelLoad, resumes the game and starts the level script
 * states. UnloadNow fires OnLevelUnload and stops those states before it destroys the level's
 * object group. Saving writes the live grid, lighting, script names and saveable objects.
 */
#include "Core/LevelManager.h"

#include <limits>

#include "Core/GlobalLighting.h"
#include "Core/PauseSystem.h"
#include "Core/ScriptState.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "Math/Quaternion.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_LevelObject.h"
#include "ObjectComponents/Type_Nosave.h"
#include "Tools/Script.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileInfo.h"
#include "mrl/GameStateManager.h"
#include "mrl/GameTime.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectGroups.h"
#include "mrl/ObjectManager.h"
#include "mrl/ObjectRegistry.h"
#include "mrl/Services.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"
#include "vlm/util/XMLObject.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

const mrl::Hash PlayerObjectName("Ruveveve");

const char* const LevelManager::sDefaultCameraName = "OBJ_DefaultCamera";
const char* const LevelManager::sLevelFolder = "levels/";
const char* const LevelManager::sLevelScriptFolder = "levels/scripts/";
const char* const LevelManager::sLevelObjectGroup = "Type_LevelObject";
const char* const LevelManager::sLevelScriptStatePrefix = "LEVEL_SCRIPT_STATE_";

LevelManager::LevelManager(mrl::Game& game) : mrl::DrawableGameComponent(game) {
  // The lowest draw order puts this Draw before every other drawable. It is not visible here, so
  // Draw runs only while StartBuild has made it visible.
  mDrawOrder = std::numeric_limits<int32_t>::min();
  mVisible = false;
}

LevelManager::~LevelManager() = default;

// "sub/intro.nut" gives "intro".
std::string LevelManager::BaseName(const std::string& name) { return mrl::FileInfo(name).GetNameWithoutExtension(); }

std::string LevelManager::LevelPath(const std::string& name) {
  // "intro.xml" and "intro" both give "levels/intro.xml".
  return std::string(sLevelFolder) + BaseName(name) + ".xml";
}

bool LevelManager::LevelExists(const std::string& name) const { return mrl::FileInfo(LevelPath(name)).Exists(); }

void LevelManager::Shutdown() {
  // Destroyed by name, so the object is reached even when the pointer is stale. Clearing the
  // pointer makes GetDefaultCamera return null afterwards.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash(sDefaultCameraName));
  mDefaultCamera = nullptr;
}

OC::Type_Camera* LevelManager::GetDefaultCamera() const {
  // Looked up by name: a script may have destroyed the camera object.
  if (!mDefaultCamera) return nullptr;
  const mrl::Object* object = mrl::ObjectManager::Instance().Get(mrl::Hash(sDefaultCameraName));
  // An object that is being destroyed counts as gone.
  if (!object || object->IsDestroying()) return nullptr;
  return object->GetComponents().Get<OC::Type_Camera>();
}

// ---------------------------------------------------------------- loading

void LevelManager::Load(const std::string& name) {
  // The name is captured by value because the queue may run the load later, after the caller's
  // string has gone.
  mLoads.Ask(this, [this, name] { LoadNow(name); });
}

void LevelManager::LoadNow(const std::string& name) {
  // Under way until the build has finished (FinishBuild).
  mLoads.Begin();
  const std::string baseName = BaseName(name);
  const std::string path = LevelPath(name);
  // Reset before reading, so a missing or rejected file builds an empty level on the default grid.
  mProperties = LevelProperties();
  // Must come before ReadLevelFile. StopLevelScriptStates removes states by the old mLevelScripts,
  // which ReadScripts replaces.
  UnloadNow();
  // Bad values of the new level's objects are reported once each again.
  Quaternion::ForgetWarnings();
  // A missing file is only logged. OnLevelBeginLoad and the build still run, and mLevelName stays
  // empty, so a later unload fires no OnLevelUnload.
  if (!mrl::FileInfo(path).Exists())
    MRL_LOG(mrl::LOG_ERROR) << "Level " << path << " does not exist.";
  else
    ReadLevelFile(name, baseName, path);
  {
    const mrl::ObjectManager::EventWalkScope walk;
    OnLevelBeginLoad.Fire(baseName.c_str());
  }
  StartBuild(path);
}

void LevelManager::ReadLevelFile(const std::string& name, const std::string& baseName, const std::string& path) {
  vlm::xml::Document document;
  vlm::xml::Element firstObject;
  try {
    document.LoadFile(path);
    const vlm::xml::Element level = document.RequireFirstChildElement("Level");
    // When this returns false, mLevelName is not set and the build is not started, so nothing is
    // created.
    if (!ReadProperties(level, path)) {
      // Not loaded: an empty build on the default grid, as for a missing file.
      mProperties = LevelProperties();
      mLevelScripts.clear();
      return;
    }
    if (const vlm::xml::Element scripts = level.FirstChildElement("Scripts")) ReadScripts(scripts, baseName);
    // Set only once the properties are accepted. OnLevelLoad receives this name, and Save refuses
    // to run while it is empty.
    mLevelName = baseName;
    // An empty "Objects" is what saving a level without objects writes: it
    // loads as a level without objects.
    if (const vlm::xml::Element objects = level.FirstChildElement("Objects"))
      firstObject = objects.FirstChildElement(vlm::XMLObject::sObjectTagName);
  } catch (const vlm::xml::Exception& error) {
    mLevelScripts.clear();
    MRL_LOG(mrl::LOG_ERROR) << "Error loading level: " << name << " (" << error.what() << ")";
    return;
  }
  // The document moves into the build together with its first object element, and the build walks
  // that element over later frames.
  mBuild.Start(std::move(document), firstObject, path);
}

bool LevelManager::ReadProperties(const vlm::xml::Element& level, const std::string& path) {
  const vlm::xml::Element properties = level.FirstChildElement("Properties");
  if (!properties) {
    MRL_LOG(mrl::LOG_WARNING) << "Level properties not found in level file. (" << path << ")";
    // Without a Properties element the defaults are kept and the level still loads.
    return true;
  }
  const vlm::XMLTools::ReadSource source(path);
  mProperties.ReadMembers(properties);
  // Values are corrected before the size check, so the check sees the values that will build the
  // grid.
  mProperties.CorrectInvalidValues(path);
  if (LevelSystem::IsSizeAllowed(mProperties.GridWidth, mProperties.GridHeight)) return true;
  MRL_LOG(mrl::LOG_ERROR) << "Level " << path << " not loaded: its grid of GridWidth " << mProperties.GridWidth
                          << " by GridHeight " << mProperties.GridHeight << " is beyond the limit of "
                          << LevelSystem::sMaxCells << " cells.";
  return false;
}

void LevelManager::ReadScripts(const vlm::xml::Element& scripts, const std::string& baseName) {
  // The previous scripts are unloaded from the script manager before the list that holds them is
  // cleared.
  ScriptManager* scriptManager = mrl::Services::Get<ScriptManager>();
  if (scriptManager)
    for (const std::shared_ptr<Script>& script : mLevelScripts) scriptManager->Unload(script.get());
  mLevelScripts.clear();
  const std::string folder = sLevelScriptFolder + baseName;
  for (vlm::xml::Element element = scripts.FirstChildElement("Script"); element;
       element = element.NextSiblingElement("Script")) {
    std::string fileName = element.GetText();
    if (fileName.empty()) continue;
    // "intro" becomes "intro.nut" and "intro.nut" stays as it is.
    if (mrl::FileInfo(fileName).GetExtension() != "nut") fileName += ".nut";
    // For level "intro" the file is looked up in "levels/scripts/intro".
    const mrl::FileInfo file(folder, fileName);
    // A missing file, or no script manager, skips the entry without a log.
    if (!file.Exists() || !scriptManager) continue;
    Script* script = scriptManager->LoadFile(file);
    std::shared_ptr<Script> share = script ? script->Share() : nullptr;
    if (!share) continue;
    bool known = false;
    // A share equal to one already listed is kept once, so StartLevelScriptStates never adds the
    // same state name twice.
    for (const std::shared_ptr<Script>& kept : mLevelScripts) known = known || kept == share;
    if (!known) mLevelScripts.push_back(std::move(share));
  }
}

void LevelManager::SetPaused(bool paused) {
  // Makes the pause bits set once and unset once per build, however often this is called.
  // mHoldsPause changes even when there is no pause system.
  if (paused == mHoldsPause) return;
  mHoldsPause = paused;
  PauseSystem* pauseSystem = mrl::Services::Get<PauseSystem>();
  if (!pauseSystem) return;
  if (paused)
    pauseSystem->set(sBuildPauseMask);
  else
    pauseSystem->unset(sBuildPauseMask);
}

void LevelManager::StartBuild(const std::string&) {
  // One set of the pause bits for the whole build; FinishBuild unsets it.
  SetPaused(true);
  if (RenderPassManager* passes = mrl::Services::Get<RenderPassManager>()) passes->mVisible = false;
  // Disabling stops Update, which means the grid update and the light transitions, for the whole
  // build. Visibility makes Draw run.
  mEnabled = false;
  mVisible = true;
  mBuildState = sBuildCountdownFirst;
  // The global lighting takes the new level's values before any object is built.
  GlobalLighting::Current().SetFrom(mProperties);
}

void LevelManager::Draw(const mrl::GameTime&) {
  // The states run 2, then 1, then sBuilding. Step returns true once the last object is
  // initialised.
  switch (mBuildState) {
    case sBuildIdle:
      return;
    case sBuildCountdownFirst:
      mBuildState = sBuildCountdownLast;
      return;
    case sBuildCountdownLast:
      mSystem.Create(mProperties.GridWidth, mProperties.GridHeight, mProperties.SquareSize);
      mBuildState = sBuilding;
      return;
    default:
      if (mBuild.Step()) FinishBuild();
      return;
  }
}

void LevelManager::FinishBuild() {
  if (RenderPassManager* passes = mrl::Services::Get<RenderPassManager>()) passes->mVisible = true;
  SceneManager* scene = mrl::Services::Get<SceneManager>();
  OC::Type_Camera* camera = GetDefaultCamera();
  // The default camera becomes active only when no camera is, so a camera the level already
  // activated is kept.
  if (camera && scene && !scene->GetActiveCamera()) {
    camera->UpdateProjectionMatrix();
    scene->SetActiveCamera(camera);
  }
  {
    const mrl::ObjectManager::EventWalkScope walk;
    // Fires while the game is still paused and before any level script state starts.
    OnLevelLoad.Fire(mLevelName.c_str());
  }
  mBuildState = sBuildIdle;
  SetPaused(false);
  mVisible = false;
  mEnabled = true;
  // Runs after OnLevelLoad and after the game has resumed.
  StartLevelScriptStates();
  // What was asked for meanwhile runs now, the level complete.
  mLoads.End();
}

void LevelManager::StartLevelScriptStates() {
  mLevelScriptStates.clear();
  mrl::GameStateManager& states = mrl::GameStateManager::Instance();
  for (const std::shared_ptr<Script>& script : mLevelScripts) {
    // The id is the script's path, of any length.
    std::string name = sLevelScriptStatePrefix + script->GetId().GetText();
    states.AddPersistentNow(mrl::Hash(name), new ScriptState(script.get()));
    mLevelScriptStates.push_back(std::move(name));
  }
}

void LevelManager::StopLevelScriptStates() {
  // The names are rebuilt from mLevelScripts, so this must run before ReadScripts changes that
  // list.
  mLevelScriptStates.clear();
  mrl::GameStateManager& states = mrl::GameStateManager::Instance();
  for (const std::shared_ptr<Script>& script : mLevelScripts)
    states.RemovePersistentNow(mrl::Hash(sLevelScriptStatePrefix + script->GetId().GetText()));
}

void LevelManager::Unload() {
  mLoads.Ask(this, [this] {
    // The queue stays busy for the unload, so a load asked for from OnLevelUnload waits until the
    // unload has finished.
    const LoadQueue::Scope busy(mLoads);
    UnloadNow();
  });
}

void LevelManager::UnloadNow() {
  // Only a level that loaded with a name gets the unload event and has script states to stop.
  if (!mLevelName.empty()) {
    // The level scripts hear the unload while their objects still exist,
    // and stop before the objects go.
    {
      const mrl::ObjectManager::EventWalkScope walk;
      OnLevelUnload.Fire();
    }
    StopLevelScriptStates();
    mLevelName.clear();
    mFloorPosition = {};
  }
  // Objects of a build in progress are not in the group until initialised.
  mBuild.Abandon();
  // Runs even without a loaded level, so objects left in the group are destroyed.
  mrl::ObjectManager::Instance().GetGroups().DestroyObjectsInList(mrl::Hash(sLevelObjectGroup));
  MRL_LOG(mrl::LOG_NONE) << "Level unloaded.";
}

void LevelManager::Reload() { Load(mLevelName); }

// ----------------------------------------------------------------- saving

void LevelManager::Save() {
  // Save writes only a level that was loaded by name.
  if (mLevelName.empty()) {
    MRL_LOG(mrl::LOG_ERROR) << "Level not saved. No previous file loaded.";
    return;
  }
  SaveAs(mLevelName);
}

void LevelManager::SaveAs(const std::string& name) {
  const std::string path = LevelPath(name);
  // An existing file is overwritten; the overwrite is only logged.
  if (mrl::FileInfo(path).Exists()) MRL_LOG(mrl::LOG_NONE) << "Level file overwritten: " << path;
  try {
    vlm::xml::Document document;
    vlm::xml::Element level = document.AppendElement("Level");
    WriteLevel(level);
    document.SaveFile(path);
    MRL_LOG(mrl::LOG_NONE) << "Level file saved: " << path;
  } catch (const vlm::xml::Exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Error saving level file: " << path << "(" << error.what() << ")";
  }
}

void LevelManager::WriteLevel(vlm::xml::Element& level) const {
  LevelProperties properties;
  // Taken from the live grid, lighting and floor position rather than from mProperties, so changes
  // made since the load are saved.
  properties.GridWidth = mSystem.GetWidth();
  properties.GridHeight = mSystem.GetHeight();
  properties.SquareSize = mSystem.GetSquareSize();
  properties.LevelHeight = mFloorPosition.y;
  GlobalLighting::Current().CopyTo(properties);
  vlm::xml::Element propertiesElement = level.AppendElement("Properties");
  properties.WriteMembers(propertiesElement);

  vlm::xml::Element scripts = level.AppendElement("Scripts");
  for (const std::shared_ptr<Script>& script : mLevelScripts)
    scripts.AppendElement("Script").SetText(mrl::FileInfo(script->GetPath()).GetName());

  vlm::xml::Element objects = level.AppendElement("Objects");
  WriteObjects(objects);
}

void LevelManager::WriteObjects(vlm::xml::Element& objects) const {
  const mrl::ObjectManager& manager = mrl::ObjectManager::Instance();
  const mrl::ObjectNameList* group = manager.GetGroups().Get(mrl::Hash(sLevelObjectGroup));
  if (!group) return;
  for (const mrl::Hash& name : *group) {
    const mrl::Object* object = manager.Get(name);
    // Missing, destroying and Type_Nosave objects are skipped, as are objects that are not
    // XMLObjects and so cannot serialise.
    if (!object || object->IsDestroying() || object->GetComponents().Get<OC::Type_Nosave>()) continue;
    const auto* xmlObject = dynamic_cast<const vlm::XMLObject*>(object);
    if (!xmlObject) continue;
    vlm::xml::Element element = objects.AppendElement(vlm::XMLObject::sObjectTagName);
    element.SetAttribute("name", name.GetText());
    xmlObject->Serialise(&element, 0);
  }
}

// --------------------------------------------------------------- lighting

void LevelManager::TransitionLights(const std::string& name, float durationSeconds) {
  // The transition starts from whatever the global lighting holds now.
  mTransition.Start(name, durationSeconds, GlobalLighting::Current());
}

void LevelManager::Update(const mrl::GameTime& gameTime) {
  // Runs only while the manager is enabled, so never during a build.
  mSystem.Update();
  mTransition.Update(static_cast<float>(gameTime.GetElapsedSeconds()), GlobalLighting::Current());
}

// --------------------------------------------------------- default camera

void LevelManager::ReportMissingType(const char* type) {
  MRL_LOG(mrl::LOG_WARNING) << "Default camera not created: the type " << type << " is not registered.";
}

void LevelManager::CreateDefaultCamera() {
  // Only one default camera exists at a time.
  if (mDefaultCamera) return;
  const mrl::ObjectRegistry& registry = mrl::ObjectRegistry::Instance();
  // The types are checked before anything is created, so a missing type leaves no partial object.
  if (!registry.IsObjectRegistered(mrl::Hash("XMLObject"))) return ReportMissingType("XMLObject");
  for (const char* component : {"Transform", "Type_Camera"})
    if (!registry.IsComponentRegistered(mrl::Hash(component))) return ReportMissingType(component);

  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  // Created uninitialised, so components and values can be set before the object initialises.
  mrl::Object* object = objects.CreateUninitialised(mrl::Hash("XMLObject"), mrl::Hash(sDefaultCameraName));
  if (!object) return;
  mrl::ObjectComponentTable& components = object->GetComponents();
  OC::Transform* transform = components.Add<OC::Transform>();
  mDefaultCamera = components.Add<OC::Type_Camera>();
  // A half-built object is destroyed and the pointer is cleared.
  if (!transform || !mDefaultCamera) {
    objects.Destroy(object);
    mDefaultCamera = nullptr;
    return;
  }
  // Above the middle of the grid's near edge, looking at the origin.
  transform->mPosition = {0.0f, sDefaultCameraHeight, mSystem.GetOriginX()};
  transform->mOrientation = Quaternion::CreateLookAt(transform->mPosition, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  // Described and current values both: the camera copies the described ones
  // when the object initialises.
  mDefaultCamera->mFOV = mDefaultCamera->mCurFOV = 45.0f;
  mDefaultCamera->UpdateProjectionMatrix();
  mDefaultCamera->mNearPlane = mDefaultCamera->mCurNearPlane = 0.1f;
  mDefaultCamera->UpdateProjectionMatrix();
  mDefaultCamera->mFarPlane = mDefaultCamera->mCurFarPlane = 500.0f;
  mDefaultCamera->UpdateProjectionMatrix();
  // It outlives level unloads.
  components.Remove<OC::Type_LevelObject>();
  // Initialised last, once every described value has been set.
  objects.InitialiseObject(object);
}

}  // namespace tvk
