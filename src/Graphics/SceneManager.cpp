#include "Graphics/SceneManager.h"

namespace tvk {

SceneManager::SceneManager(mrl::Game& game) : mrl::DrawableGameComponent(game) { mDrawOrder = 0x7ffffff8; }

SceneManager::~SceneManager() = default;

// Loading the camera's projection into the fixed-function pipeline arrives
// with the renderer's state cache.
void SceneManager::SetActiveCamera(OC::Type_Camera* camera) {
  mActiveCamera = camera;
  OnActiveCameraChanged.Fire(camera);
}

}  // namespace tvk
