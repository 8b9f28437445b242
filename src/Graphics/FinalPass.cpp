/*
 * Composes the finished frame. BeginComposition sets the depth, blend and alpha state, attaches
 * the target and binds the three glow inputs that any composition program shares. Draw adds the
 * light buffer, draws the quad, then blends the ghost texture over the result. Targets are looked
 * up by name on initialise and on each resize. Draw checks every program and target through the
 * requirement list before it dereferences any of them.
 */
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

// Unit 3 is not used by this pass.
constexpr unsigned kSceneUnit = 0;
constexpr unsigned kBlurUnit = 1;
constexpr unsigned kGlowUnit = 2;
constexpr unsigned kLightUnit = 4;

}  // namespace

FinalPass::FinalPass() : RenderPass("FinalPass", 100) {}

void FinalPass::BeginComposition(GraphicsManager& graphics, ShaderProgram& program, FrameBuffer& frameBuffer,
                                 Texture& target, const Texture& scene, const Texture& blur, const Texture& glow) {
  // Depth test and writes go off before the bind, so the full-screen quad neither fails against
  // nor overwrites the depth the frame buffer may carry.
  graphics.SetDepthTest(false, GL_LEQUAL);
  graphics.SetDepthMask(false);
  graphics.SetAlphaTest(false);
  // Written over the target rather than added to its clear: the same
  // pixels, and the clear can then go.
  graphics.SetBlend(false, GL_ONE, GL_ZERO);
  frameBuffer.Bind();
  frameBuffer.AttachTexture(0, target);
  ClearUnlessQuadCovers(graphics, frameBuffer, target);
  glUseProgram(program.mProgram);
  BindSampler(program, scene, kSceneUnit, "uScene");
  BindSampler(program, blur, kBlurUnit, "uBlur");
  BindSampler(program, glow, kGlowUnit, "uGlowMap");
  program.SetParam("uMaxGlow", sMaxGlow);
}

void FinalPass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  LookUpTargets();
}

void FinalPass::Shutdown() {
  mFrameBuffer = nullptr;
  // Only the pointers are dropped: the textures and frame buffer belong to the passes that built
  // them.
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
  mTexturedQuad = GetTexturedQuadProgram();
  if (mFinal) {
    for (const char* uniform : {"uScene", "uBlur", "uGlowMap", "uMaxGlow", "uLightBuffer"}) mFinal->AddParam(uniform);
  }
}

void FinalPass::Draw(const mrl::GameTime&) {
  if (!mGraphicsManager) return;
  // A single missing program or target skips the whole pass for this frame.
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

  BeginComposition(*mGraphicsManager, *mFinal, *mFrameBuffer, *mTarget, *mScene, *mBlur, *mGlow);
  // The light buffer is the one input beyond BeginComposition's three; it is bound after the
  // program is already in use.
  BindSampler(*mFinal, *mLight, kLightUnit, "uLightBuffer");
  Shapes::DrawFullScreenQuad(true);

  // The silhouettes of hidden characters, over the composed image. A frame
  // without any leaves the image as it is: no full-screen blend of nothing.
  const RenderPass* ghostPass = mRenderPassManager ? mRenderPassManager->GetRenderPass("GhostObjectPass") : nullptr;
  // With no pass registered under that name, or one of another type, ghosts is null and the
  // overlay is still blended. Only a ghost pass that reports no silhouettes skips it.
  const auto* ghosts = dynamic_cast<const GhostObjectPass*>(ghostPass);
  if (ghosts && !ghosts->HasSilhouettes()) return;
  BlendOverlay(*mTexturedQuad, *mGhost);
}

}  // namespace tvk
