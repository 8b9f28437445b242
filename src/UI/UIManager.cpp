#include "UI/UIManager.h"

namespace tvk {

UIManager::UIManager(mrl::Game& game) : mrl::DrawableGameComponent(game) {
  mDrawOrder = 0x7ffffffc;
}

UIManager::~UIManager() = default;

}  // namespace tvk
