#include "Core/LevelManager.h"

#include <cstdint>
#include <limits>

#include "mrl/FileInfo.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/ObjectRegistry.h"

namespace tvk {

const mrl::Hash PlayerObjectName("Ruveveve");

const char* const LevelManager::sDefaultCameraName = "OBJ_DefaultCamera";

LevelManager::LevelManager(mrl::Game& game) : mrl::DrawableGameComponent(game) {
  mDrawOrder = std::numeric_limits<int32_t>::min();
  mVisible = false;
}

LevelManager::~LevelManager() = default;

void LevelManager::Shutdown() {
  mrl::ObjectManager::Instance().Destroy(mrl::Hash(sDefaultCameraName));
  mDefaultCamera = nullptr;
}

void LevelManager::Load(const std::string& name) {
  // "intro", "intro.xml" and "sub/intro.nut" all name levels/intro.xml.
  const std::string baseName = mrl::FileInfo(name).GetNameWithoutExtension();
  Unload();
  OnLevelBeginLoad.Fire(baseName.c_str());
}

void LevelManager::Unload() {
  mrl::ObjectManager::Instance().GetGroups().DestroyObjectsInList(mrl::Hash("Type_LevelObject"));
  MRL_LOG(mrl::LOG_NONE) << "Level unloaded.";
}

void LevelManager::ReportMissingType(const char* type) {
  MRL_LOG(mrl::LOG_WARNING) << "Default camera not created: the type " << type << " is not registered.";
}

void LevelManager::CreateDefaultCamera() {
  if (mDefaultCamera) return;
  const mrl::ObjectRegistry& registry = mrl::ObjectRegistry::Instance();
  if (!registry.IsObjectRegistered(mrl::Hash("XMLObject"))) return ReportMissingType("XMLObject");
  for (const char* component : {"Transform", "Type_Camera"})
    if (!registry.IsComponentRegistered(mrl::Hash(component))) return ReportMissingType(component);
  // The camera's set-up arrives with the camera components.
}

}  // namespace tvk
