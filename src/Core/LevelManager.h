#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/LevelProperties.h"
#include "Core/LevelSystem.h"
#include "Core/LightTransition.h"
#include "Core/LoadQueue.h"
#include "Core/TimeSlicedObjectBuild.h"
#include "mrl/Delegate.h"
#include "mrl/DrawableGameComponent.h"
#include "mrl/Hash.h"
#include "mrl/Vector3.h"

namespace vlm::xml {
class Element;
}

namespace tvk {

class Script;

namespace OC {
class Type_Camera;
}

// The name of the player character's game object.
extern const mrl::Hash PlayerObjectName;

// Loads, builds, saves and unloads levels ("levels/<name>.xml"), owns the
// level grid, creates the default camera, keeps the level's lighting in the
// global lighting state and runs light transitions.
//
// A load reads the file at once and builds the level over the following
// frames in its draw: two countdown frames (the grid is made on the second),
// then object creation, then initialisation, each step within a time
// budget. Everything is paused meanwhile; when the last object is
// initialised OnLevelLoad fires, the game resumes and each level script
// starts as a persistent script-run game state. While a level builds the
// manager draws and does not update; otherwise the reverse. It draws before
// every other drawable.
//
// Loads and unloads go through the load queue, which the checkpoint system's
// restores share: one asked for while a load, an unload or a restore is
// under way (including from its events, its level scripts' start and its
// objects' initialisation) waits until that one has finished.
class LevelManager : public mrl::DrawableGameComponent {
 public:
  static constexpr int32_t sBuildIdle = 0;
  static constexpr int32_t sBuildCountdownLast = 1;
  static constexpr int32_t sBuildCountdownFirst = 2;
  static constexpr int32_t sBuilding = INT32_MIN;
  static constexpr unsigned int sBuildPauseMask = 63;

  static const char* const sDefaultCameraName;     // "OBJ_DefaultCamera"
  static const char* const sLevelFolder;           // "levels/"
  static const char* const sLevelScriptFolder;     // "levels/scripts/"
  static const char* const sLevelObjectGroup;      // "Type_LevelObject"
  static const char* const sLevelScriptStatePrefix;  // "LEVEL_SCRIPT_STATE_"

  explicit LevelManager(mrl::Game& game);
  ~LevelManager() override;

  // With the level's base name, once per load, before the build starts.
  DelegateList<const char*> OnLevelBeginLoad;
  // With the level's name, once every object is initialised, before the
  // game resumes.
  DelegateList<const char*> OnLevelLoad;
  // When a loaded level is unloaded, before its objects are destroyed.
  DelegateList<> OnLevelUnload;

  LevelSystem mSystem;

  // Only the name's file name without extension counts: "intro",
  // "intro.xml" and "sub/intro.nut" all load "levels/intro.xml".
  void Load(const std::string& name);
  void Unload();
  void Save();
  void SaveAs(const std::string& name);
  void Reload();
  bool LevelExists(const std::string& name) const;
  void TransitionLights(const std::string& name, float durationSeconds);
  void CreateDefaultCamera();

  // The grid update, then the light transition.
  void Update(const mrl::GameTime& gameTime) override;
  // The build state machine.
  void Draw(const mrl::GameTime& gameTime) override;
  // Destroys the default camera object.
  void Shutdown() override;

  const std::string& GetCurrentLevel() const { return mLevelName; }
  mrl::Vector3<float>& GetFloorPosition() { return mFloorPosition; }
  const LevelProperties& GetProperties() const { return mProperties; }
  // The camera of "OBJ_DefaultCamera" while that object lives; null before
  // it is created and after it is destroyed.
  OC::Type_Camera* GetDefaultCamera() const;
  int32_t GetBuildState() const { return mBuildState; }
  bool IsBuilding() const { return mBuildState != sBuildIdle; }
  const TimeSlicedObjectBuild& GetBuild() const { return mBuild; }
  void SetBuildClock(TimeSlicedObjectBuild::Clock clock) { mBuild.SetClock(std::move(clock)); }
  const std::vector<std::string>& GetLevelScriptStateNames() const { return mLevelScriptStates; }
  size_t GetLevelScriptCount() const { return mLevelScripts.size(); }
  bool IsTransitioningLights() const { return mTransition.IsActive(); }
  // Shared with the checkpoint system's restores.
  LoadQueue& GetLoadQueue() { return mLoads; }

  // "levels/" + the name's base name + ".xml".
  static std::string LevelPath(const std::string& name);
  static std::string BaseName(const std::string& name);

 private:
  static void ReportMissingType(const char* type);
  // Load and Unload as they run from the queue.
  void LoadNow(const std::string& name);
  void UnloadNow();
  // Reads the file's properties and scripts and hands its objects to the
  // build; an XML error is logged and leaves no objects to build.
  void ReadLevelFile(const std::string& name, const std::string& baseName, const std::string& path);
  // False, logged, when the level's grid is beyond the grid's size limit.
  bool ReadProperties(const vlm::xml::Element& level, const std::string& path);
  void ReadScripts(const vlm::xml::Element& scripts, const std::string& baseName);
  void StartBuild(const std::string& path);
  void FinishBuild();
  void StartLevelScriptStates();
  void StopLevelScriptStates();
  void WriteLevel(vlm::xml::Element& level) const;
  void WriteObjects(vlm::xml::Element& objects) const;
  void SetPaused(bool paused);

  static constexpr float sDefaultCameraHeight = 5.0f;

  OC::Type_Camera* mDefaultCamera = nullptr;
  int32_t mBuildState = sBuildIdle;
  TimeSlicedObjectBuild mBuild;
  LevelProperties mProperties;
  mrl::Vector3<float> mFloorPosition;
  std::string mLevelName;
  std::vector<std::shared_ptr<Script>> mLevelScripts;
  std::vector<std::string> mLevelScriptStates;
  LightTransition mTransition;
  // Whether this manager's build holds its one set of the pause bits.
  bool mHoldsPause = false;
  // Busy from a load's start until its build has finished.
  LoadQueue mLoads;
};

}  // namespace tvk
