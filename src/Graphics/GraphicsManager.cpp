#include "Graphics/GraphicsManager.h"

#include <GL/glew.h>
#include <IL/il.h>
#include <IL/ilu.h>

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
