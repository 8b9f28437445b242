#include "Graphics/GhostObjectPass.h"

#include "Graphics/TextureDesc.h"

namespace tvk {

GhostObjectPass::GhostObjectPass()
    : WindowTargetPass("GhostObjectPass", 5, {"GhostObjectTexture"}, {"ScreenSize_Ubyte_FBO"}) {}

void GhostObjectPass::CreateWindowTargets() {
  const mrl::Uint32 width = WindowWidth();
  const mrl::Uint32 height = WindowHeight();
  CreateTexture("GhostObjectTexture", TargetDesc(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST));
  CreateFrameBuffer("ScreenSize_Ubyte_FBO", width, height, 1);
}

}  // namespace tvk
