#pragma once
#include <string>

#include "mrl/Delegate.h"
#include "mrl/DrawableGameComponent.h"
#include "mrl/Hash.h"

namespace tvk {

namespace OC {
class Type_Camera;
}

// The name of the player character's game object.
extern const mrl::Hash PlayerObjectName;

// Loads, builds over several frames, saves and unloads levels, owns the
// level grid and creates the default camera. It draws before every other
// drawable (the time-sliced build) and only while a level builds, so it
// starts with its visible flag clear.
// A shell for now: levels arrive with the level manager's own work.
class LevelManager : public mrl::DrawableGameComponent {
 public:
  explicit LevelManager(mrl::Game& game);
  ~LevelManager() override;

  // Fired with the level's base name when a load starts, before any object
  // of the level is made.
  DelegateList<const char*> OnLevelBeginLoad;

  // Starts loading "levels/<base name>.xml": unloads the current level and
  // fires OnLevelBeginLoad. Reading the file and building the level arrive
  // with the level work.
  void Load(const std::string& name);
  // Destroys every object of the group "Type_LevelObject".
  void Unload();

  // Destroys the default camera object.
  void Shutdown() override;

  // Creates the object "OBJ_DefaultCamera" once, so that something looks at
  // the scene before a level sets its own camera. Nothing is created while
  // the camera's component types are not registered; that is logged.
  void CreateDefaultCamera();

  OC::Type_Camera* GetDefaultCamera() const { return mDefaultCamera; }

  static const char* const sDefaultCameraName;  // "OBJ_DefaultCamera"

 private:
  static void ReportMissingType(const char* type);

  // Until levels set the grid, the default one: 32 squares of size 1.
  static constexpr float sDefaultGridHalfExtent = 16.0f;
  static constexpr float sDefaultCameraHeight = 5.0f;

  OC::Type_Camera* mDefaultCamera = nullptr;
};

}  // namespace tvk
