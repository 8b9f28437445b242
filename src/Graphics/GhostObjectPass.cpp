#include "Graphics/GhostObjectPass.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/TextureDesc.h"

namespace tvk {

GhostObjectPass::GhostObjectPass()
    : WindowTargetPass("GhostObjectPass", 5, {"GhostObjectTexture"}, {"ScreenSize_Ubyte_FBO"}) {}

void GhostObjectPass::CreateWindowTargets() {
  const mrl::Uint32 width = WindowWidth();
  const mrl::Uint32 height = WindowHeight();
  mGhostTexture =
      CreateTexture("GhostObjectTexture", TargetDesc(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST));
  mFrameBuffer = CreateFrameBuffer("ScreenSize_Ubyte_FBO", width, height, 1);
  mNormalDepth = GetTexture("NormalDepthBuffer");
}

void GhostObjectPass::Shutdown() {
  WindowTargetPass::Shutdown();
  mGhostTexture = mNormalDepth = nullptr;
  mFrameBuffer = nullptr;
}

void GhostObjectPass::Draw(const mrl::GameTime&) {
  mSilhouettesDrawn = 0;
  if (!mGraphicsManager) return;
  if (!mRequirements.Met({PassRequirements::Target(mFrameBuffer, "ScreenSize_Ubyte_FBO"),
                          PassRequirements::Target(mGhostTexture, "GhostObjectTexture")}))
    return;
  mGraphicsManager->SetDepthMask(false);
  mFrameBuffer->Bind();
  mFrameBuffer->AttachTexture(0, *mGhostTexture);
  mFrameBuffer->Clear(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace tvk
