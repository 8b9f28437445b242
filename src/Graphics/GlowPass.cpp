/*
 * Blurs the glow target in two half-resolution steps. CreateWindowTargets halves the window size
 * and makes a frame buffer and two linear textures at that size. Draw checks the programs and
 * targets, sets an opaque state with no depth, shrinks the viewport, runs the horizontal then the
 * vertical Blur, and restores the full viewport. Blur attaches its target, binds the source on
 * unit 0 and draws one quad.
 */
#include "Graphics/GlowPass.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"

namespace tvk {

GlowPass::GlowPass() : WindowTargetPass("GlowPass", 60, {"HBlurTexture", "VBlurTexture"}, {"GlowFBO"}) {}

void GlowPass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  WindowTargetPass::Initialise();
}

void GlowPass::Shutdown() {
  WindowTargetPass::Shutdown();
  mHBlurTexture = mVBlurTexture = nullptr;
  mFrameBuffer = nullptr;
}

void GlowPass::LoadShaders() {
  if (!mGraphicsManager) return;
  mHBlur = mGraphicsManager->GetProgram("HBlur", "SHD_VERT_Blur", "SHD_FRAG_Hblur");
  mVBlur = mGraphicsManager->GetProgram("VBlur", "SHD_VERT_Blur", "SHD_FRAG_Vblur");
  // Either program may be missing; Draw's requirement check then stops the pass.
  for (ShaderProgram* blur : {mHBlur, mVBlur}) {
    if (!blur) continue;
    for (const char* uniform : {"uTexSize", "uTexture", "uMultiplier"}) blur->AddParam(uniform);
  }
}

void GlowPass::CreateWindowTargets() {
  // A shift halves and rounds down: 1366 x 767 gives 683 x 383.
  mHalfWidth = WindowWidth() >> 1;
  mHalfHeight = WindowHeight() >> 1;
  mFrameBuffer = CreateFrameBuffer("GlowFBO", mHalfWidth, mHalfHeight, 1);
  const TextureDesc blur = TargetDesc(mHalfWidth, mHalfHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
  mHBlurTexture = CreateTexture("HBlurTexture", blur);
  mVBlurTexture = CreateTexture("VBlurTexture", blur);
}

void GlowPass::SetViewport(mrl::Uint32 width, mrl::Uint32 height) const {
  glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  // The graphics manager's viewport record follows the GL call, so code reading mViewport sees the
  // half size during the blur.
  mGraphicsManager->mViewport = {0, 0, static_cast<mrl::Int32>(width), static_cast<mrl::Int32>(height)};
}

void GlowPass::Blur(ShaderProgram& program, const Texture& source, Texture& target, int sourceSize) const {
  constexpr unsigned kSourceUnit = 0;
  mFrameBuffer->AttachTexture(0, target);
  ClearUnlessQuadCovers(*mGraphicsManager, *mFrameBuffer, target);
  glUseProgram(program.mProgram);
  // The source's size along the blur axis, as the caller gives it.
  program.SetParam("uTexSize", sourceSize);
  source.Bind(kSourceUnit);
  program.SetParam("uTexture", kSourceUnit);
  // The UI's hover glow shares "HBlur" with a multiplier of its own, so
  // both programs get this pass's value every time.
  program.SetParam("uMultiplier", &program == mVBlur ? sMultiplier : 1.0f);
  Shapes::DrawFullScreenQuad(true);
}

void GlowPass::Draw(const mrl::GameTime&) {
  if (!mGraphicsManager) return;
  const Texture* glow = GetTexture("GlowBuffer");
  if (!mRequirements.Met({PassRequirements::Program(mHBlur, "HBlur"), PassRequirements::Program(mVBlur, "VBlur"),
                          PassRequirements::Target(mFrameBuffer, "GlowFBO"),
                          PassRequirements::Target(mHBlurTexture, "HBlurTexture"),
                          PassRequirements::Target(mVBlurTexture, "VBlurTexture"),
                          PassRequirements::Target(glow, "GlowBuffer")}))
    return;

  mGraphicsManager->SetDepthTest(false, GL_LEQUAL);
  mGraphicsManager->SetDepthMask(false);
  mGraphicsManager->SetAlphaTest(false);
  mGraphicsManager->SetBlend(false, GL_ONE, GL_ZERO);
  // The viewport is shrunk before binding, so both blurs cover the half-size targets completely.
  SetViewport(mHalfWidth, mHalfHeight);
  mFrameBuffer->Bind();
  // The horizontal blur reads the full-width glow target, the vertical one
  // the half-height horizontal result.
  Blur(*mHBlur, *glow, *mHBlurTexture, static_cast<int>(WindowWidth()));
  Blur(*mVBlur, *mHBlurTexture, *mVBlurTexture, static_cast<int>(mHalfHeight));
  // Gives the full window back to the passes that follow.
  SetViewport(WindowWidth(), WindowHeight());
}

}  // namespace tvk
