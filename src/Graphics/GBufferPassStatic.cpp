#include "Graphics/GBufferPassStatic.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/TextureDesc.h"

namespace tvk {

GBufferPassStatic::GBufferPassStatic()
    : WindowTargetPass("GBufferPassStatic", 0, {"NormalDepthBuffer", "DiffuseSpecBuffer", "GlowBuffer"},
                       {"GBuffer_FBO"}) {}

void GBufferPassStatic::CreateWindowTargets() {
  const mrl::Uint32 width = WindowWidth();
  const mrl::Uint32 height = WindowHeight();
  CreateTexture("NormalDepthBuffer", TargetDesc(width, height, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_NEAREST));
  const TextureDesc colour = TargetDesc(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
  CreateTexture("DiffuseSpecBuffer", colour);
  CreateTexture("GlowBuffer", colour);
  constexpr mrl::Uint32 kGBufferTargets = 3;
  if (FrameBuffer* frameBuffer = CreateFrameBuffer("GBuffer_FBO", width, height, kGBufferTargets)) {
    frameBuffer->CreateDepthStencilBuffer();
  }
}

}  // namespace tvk
