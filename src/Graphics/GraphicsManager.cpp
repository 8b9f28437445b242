#include "Graphics/GraphicsManager.h"

#include <algorithm>
#include <thread>

#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"

namespace tvk {

GraphicsManager::GraphicsManager(mrl::Game& game) : mrl::DrawableGameComponent(game) { mDrawOrder = 0x7ffffff7; }

GraphicsManager::~GraphicsManager() = default;

void GraphicsManager::Initialise() {
  if (const vlm::GameWindow* window = mrl::Services::Get<vlm::GameWindow>()) mWindowSettings = &window->GetSettings();
}

float GraphicsManager::GetAspectRatio() const { return mWindowSettings ? mWindowSettings->AspectRatio : 0.0f; }

void GraphicsManager::Draw(const mrl::GameTime&) {
  // Presenting a frame waits for the display; nothing is presented yet, so
  // wait here instead of spinning the processor.
  std::this_thread::sleep_until(mNextFrame);
  mNextFrame = std::max(mNextFrame, Clock::now() - sFrameTime) + sFrameTime;
}

}  // namespace tvk
