#include "Graphics/GlowPass.h"

#include "Graphics/TextureDesc.h"

namespace tvk {

GlowPass::GlowPass() : WindowTargetPass("GlowPass", 60, {"HBlurTexture", "VBlurTexture"}, {"GlowFBO"}) {}

void GlowPass::CreateWindowTargets() {
  const mrl::Uint32 width = WindowWidth() >> 1;
  const mrl::Uint32 height = WindowHeight() >> 1;
  const TextureDesc blur = TargetDesc(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
  CreateTexture("HBlurTexture", blur);
  CreateTexture("VBlurTexture", blur);
  CreateFrameBuffer("GlowFBO", width, height, 1);
}

}  // namespace tvk
