#include "Graphics/GraphicsManager.h"

#include <GL/glew.h>
#include <IL/il.h>
#include <IL/ilu.h>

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

void GraphicsManager::SetTexture2D(bool enable) {
  if (enable == mTexture2D) return;
  if (enable) {
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  mTexture2D = enable;
}

void GraphicsManager::StartImageLibrary() {
  ilInit();
  iluInit();
  ilEnable(IL_ORIGIN_SET);
  ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
  ilEnable(IL_TYPE_SET);
  ilTypeFunc(IL_UNSIGNED_BYTE);
}

void GraphicsManager::ShutdownImageLibrary() { ilShutDown(); }

}  // namespace tvk
