#include "Core/LevelManager.h"

#include <cstdint>
#include <limits>

#include "Math/Quaternion.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_LevelObject.h"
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

  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* object = objects.CreateUninitialised(mrl::Hash("XMLObject"), mrl::Hash(sDefaultCameraName));
  if (!object) return;
  mrl::ObjectComponentTable& components = object->GetComponents();
  OC::Transform* transform = components.Add<OC::Transform>();
  mDefaultCamera = components.Add<OC::Type_Camera>();
  if (!transform || !mDefaultCamera) {
    objects.Destroy(object);
    mDefaultCamera = nullptr;
    return;
  }
  // Above the middle of the default grid's near edge, looking at the origin.
  transform->mPosition = {0.0f, sDefaultCameraHeight, sDefaultGridHalfExtent};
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
  objects.InitialiseObject(object);
}

}  // namespace tvk
