#include "Graphics/RenderPassManager.h"

namespace tvk {

RenderPassManager::RenderPassManager(mrl::Game& game) : mrl::DrawableGameComponent(game) {
  mDrawOrder = 0x7ffffff9;
}

RenderPassManager::~RenderPassManager() = default;

}  // namespace tvk
