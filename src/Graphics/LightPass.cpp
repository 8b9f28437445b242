#include "Graphics/LightPass.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/TextureDesc.h"

namespace tvk {

LightPass::LightPass() : WindowTargetPass("LightPass", 20, {"LightBuffer"}, {"LightBuffer_FBO"}) {}

void LightPass::Initialise() {
  WindowTargetPass::Initialise();
  CreateShadowFrameBuffer("Spotlight_FBO", sSpotlightShadowSize);
  CreateShadowFrameBuffer("NPClight_FBO", sNPClightShadowSize);
}

void LightPass::Shutdown() {
  WindowTargetPass::Shutdown();
  DestroyFrameBuffer("Spotlight_FBO");
  DestroyFrameBuffer("NPClight_FBO");
}

void LightPass::CreateWindowTargets() {
  const mrl::Uint32 width = WindowWidth();
  const mrl::Uint32 height = WindowHeight();
  CreateTexture("LightBuffer", TargetDesc(width, height, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_LINEAR));
  FrameBuffer* lightFrameBuffer = CreateFrameBuffer("LightBuffer_FBO", width, height, 1);
  const FrameBuffer* gBuffer = GetFrameBuffer("GBuffer_FBO");
  if (lightFrameBuffer && gBuffer) FrameBuffer::ShareDepthBuffer(*lightFrameBuffer, *gBuffer);
}

void LightPass::CreateShadowFrameBuffer(const char* name, mrl::Uint32 size) const {
  if (FrameBuffer* frameBuffer = CreateFrameBuffer(name, size, size, 1)) frameBuffer->CreateDepthBuffer();
}

}  // namespace tvk
