#include "Graphics/GraphicsManager.h"

#include <algorithm>
#include <thread>

namespace tvk {

GraphicsManager::GraphicsManager(mrl::Game& game) : mrl::DrawableGameComponent(game) { mDrawOrder = 0x7ffffff7; }

GraphicsManager::~GraphicsManager() = default;

void GraphicsManager::Draw(const mrl::GameTime&) {
  // Presenting a frame waits for the display; nothing is presented yet, so
  // wait here instead of spinning the processor.
  std::this_thread::sleep_until(mNextFrame);
  mNextFrame = std::max(mNextFrame, Clock::now() - sFrameTime) + sFrameTime;
}

}  // namespace tvk
