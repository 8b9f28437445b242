#include "Graphics/SceneManager.h"

namespace tvk {

SceneManager::SceneManager(mrl::Game& game) : mrl::DrawableGameComponent(game) { mDrawOrder = 0x7ffffff8; }

SceneManager::~SceneManager() = default;

}  // namespace tvk
