#include "Graphics/FinalPass.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GhostObjectPass.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"

namespace tvk {

namespace {

constexpr unsigned kSceneUnit = 0;
constexpr unsigned kBlurUnit = 1;
constexpr unsigned kGlowUnit = 2;
constexpr unsigned kLightUnit = 4;

}  // namespace

FinalPass::FinalPass() : RenderPass("FinalPass", 100) {}

void FinalPass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  LookUpTargets();
}

void FinalPass::Shutdown() {
  mFrameBuffer = nullptr;
  mTarget = mScene = mBlur = mGlow = mGhost = mLight = nullptr;
}

void FinalPass::OnResize(mrl::Uint32, mrl::Uint32) { LookUpTargets(); }

void FinalPass::LookUpTargets() {
  mFrameBuffer = GetFrameBuffer("ScreenSize_Ubyte_FBO");
  mTarget = GetTexture("DiffuseSpecBuffer");
  mScene = GetTexture("SceneTexture");
  mBlur = GetTexture("VBlurTexture");
  mGlow = GetTexture("GlowBuffer");
  mGhost = GetTexture("GhostObjectTexture");
  mLight = GetTexture("LightBuffer");
}

void FinalPass::LoadShaders() {
  if (!mGraphicsManager) return;
  mFinal = mGraphicsManager->GetProgram("Final", "SHD_VERT_FullScreenQuad", "SHD_FRAG_Glow");
  mTexturedQuad = mGraphicsManager->GetProgram("TexturedQuad", "SHD_VERT_FullScreenQuad", "SHD_FRAG_FullScreenQuad");
  if (mFinal) {
    for (const char* uniform : {"uScene", "uBlur", "uGlowMap", "uMaxGlow", "uLightBuffer"}) mFinal->AddParam(uniform);
  }
  if (mTexturedQuad) mTexturedQuad->AddParam("uDiffuse");
}

void FinalPass::Draw(const mrl::GameTime&) {
  if (!mGraphicsManager) return;
  if (!mRequirements.Met({PassRequirements::Program(mFinal, "Final"),
                          PassRequirements::Program(mTexturedQuad, "TexturedQuad"),
                          PassRequirements::Target(mFrameBuffer, "ScreenSize_Ubyte_FBO"),
                          PassRequirements::Target(mTarget, "DiffuseSpecBuffer"),
                          PassRequirements::Target(mScene, "SceneTexture"),
                          PassRequirements::Target(mBlur, "VBlurTexture"),
                          PassRequirements::Target(mGlow, "GlowBuffer"),
                          PassRequirements::Target(mGhost, "GhostObjectTexture"),
                          PassRequirements::Target(mLight, "LightBuffer")}))
    return;

  // Depth writes off before the clear: the frame buffer may carry the
  // G-buffer's depth, which the clear must leave alone.
  mGraphicsManager->SetDepthTest(false, GL_LEQUAL);
  mGraphicsManager->SetDepthMask(false);
  mGraphicsManager->SetAlphaTest(false);
  mGraphicsManager->SetBlend(true, GL_ONE, GL_ONE);
  mFrameBuffer->Bind();
  mFrameBuffer->AttachTexture(0, *mTarget);
  mFrameBuffer->Clear(0.0f, 0.0f, 0.0f, 0.0f);

  glUseProgram(mFinal->mProgram);
  BindSampler(*mFinal, *mScene, kSceneUnit, "uScene");
  BindSampler(*mFinal, *mBlur, kBlurUnit, "uBlur");
  BindSampler(*mFinal, *mGlow, kGlowUnit, "uGlowMap");
  mFinal->SetParam("uMaxGlow", sMaxGlow);
  BindSampler(*mFinal, *mLight, kLightUnit, "uLightBuffer");
  Shapes::DrawFullScreenQuad(true);

  // The silhouettes of hidden characters, over the composed image. A frame
  // without any leaves the image as it is: no full-screen blend of nothing.
  const RenderPass* ghostPass = mRenderPassManager ? mRenderPassManager->GetRenderPass("GhostObjectPass") : nullptr;
  const auto* ghosts = dynamic_cast<const GhostObjectPass*>(ghostPass);
  if (ghosts && !ghosts->HasSilhouettes()) return;
  BlendOverlay(*mTexturedQuad, *mGhost);
}

}  // namespace tvk
