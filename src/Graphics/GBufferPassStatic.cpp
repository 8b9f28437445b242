/*
 * Builds the G-buffer and fills it with the static models each frame. Initialise builds the
 * program and a one-texel white texture, then runs the base Initialise. CreateWindowTargets makes
 * the three colour textures and the frame buffer with its depth-stencil buffer. Draw checks all of
 * them and sets opaque, depth-writing states. It then attaches the three textures, clears them and
 * draws the non-dynamic models through GBufferFill.
 */
#include "Graphics/GBufferPassStatic.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GBufferFill.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "ObjectComponents/Type_Camera.h"

namespace tvk {

namespace {

// The count of colour targets; it sizes the output names, the frame buffer's attachments and the
// loop that binds the outputs.
constexpr mrl::Uint32 kGBufferTargets = 3;
constexpr const char* kOutputs[kGBufferTargets] = {"out_Color0", "out_Color1", "out_Color2"};
constexpr const char* kUniforms[] = {"uMVP",      "uModelView",      "uFarPlane", "uHeightMultiplier", "uFlag",
                                     "uFlagV",    "uNormMap",        "uDiffuse",  "uGlow",             "uSpecular",
                                     "uTexMatrix", "uGlowBrightness", "uGlowTint", "uTint",            "uNormalMatrix"};

}  // namespace

GBufferPassStatic::GBufferPassStatic()
    : WindowTargetPass("GBufferPassStatic", 0, {"NormalDepthBuffer", "DiffuseSpecBuffer", "GlowBuffer"},
                       {"GBuffer_FBO"}) {}

void GBufferPassStatic::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  TextureDesc white;
  // All bits set gives opaque white. The texel lives on this stack frame, so its data must be
  // taken during CreateTexture.
  const mrl::Uint32 whiteTexel = 0xffffffffu;
  white.mPixelData = &whiteTexel;
  white.mKeep = true;
  CreateTexture(sWhiteTextureName, white);
  WindowTargetPass::Initialise();
}

void GBufferPassStatic::Shutdown() {
  WindowTargetPass::Shutdown();
  DestroyTexture(sWhiteTextureName);
  mFrameBuffer = nullptr;
  mNormalDepth = mDiffuseSpec = mGlow = nullptr;
}

void GBufferPassStatic::LoadShaders() {
  mProgram = AttachSkinnedProgram(sProgramName, "SHD_VERT_Gbuffer", "SHD_FRAG_Gbuffer");
  if (!mProgram) return;
  // Output locations take effect only at the next link, so they are bound before Link: out_Color0
  // goes to target 0, and so on.
  for (GLuint output = 0; output < kGBufferTargets; ++output)
    glBindFragDataLocation(mProgram->mProgram, output, kOutputs[output]);
  mProgram->Link();
  for (const char* uniform : kUniforms) mProgram->AddParam(uniform);
  RegisterBoneParam(*mProgram);
}

void GBufferPassStatic::CreateWindowTargets() {
  const mrl::Uint32 width = WindowWidth();
  const mrl::Uint32 height = WindowHeight();
  mNormalDepth =
      CreateTexture("NormalDepthBuffer", TargetDesc(width, height, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_NEAREST));
  const TextureDesc colour = TargetDesc(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
  mDiffuseSpec = CreateTexture("DiffuseSpecBuffer", colour);
  mGlow = CreateTexture("GlowBuffer", colour);
  mFrameBuffer = CreateFrameBuffer("GBuffer_FBO", width, height, kGBufferTargets);
  // Without a frame buffer there is nothing to give the buffer to; Draw's requirement check then
  // stops the pass.
  if (mFrameBuffer) mFrameBuffer->CreateDepthStencilBuffer();
}

void GBufferPassStatic::Draw(const mrl::GameTime&) {
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  const Texture* white = GetTexture(sWhiteTextureName);
  if (!camera || !mGraphicsManager) return;
  if (!mRequirements.Met({PassRequirements::Program(mProgram, sProgramName),
                          PassRequirements::Target(mFrameBuffer, "GBuffer_FBO"),
                          PassRequirements::Target(mNormalDepth, "NormalDepthBuffer"),
                          PassRequirements::Target(mDiffuseSpec, "DiffuseSpecBuffer"),
                          PassRequirements::Target(mGlow, "GlowBuffer"),
                          PassRequirements::Target(white, sWhiteTextureName)}))
    return;

  // Opaque drawing with blending and alpha test off, so every fragment overwrites all three
  // targets.
  mGraphicsManager->SetDepthTest(true, GL_LEQUAL);
  mGraphicsManager->SetDepthMask(true);
  mGraphicsManager->SetAlphaTest(false);
  mGraphicsManager->SetCullFace(true, GL_BACK);
  mGraphicsManager->SetBlend(false, GL_ONE, GL_ZERO);

  mFrameBuffer->ResetDrawBuffers();
  mFrameBuffer->Bind();
  // Attached each frame in output order: 0 normal and depth, 1 diffuse and specular, 2 glow.
  mFrameBuffer->AttachTexture(0, *mNormalDepth);
  mFrameBuffer->AttachTexture(1, *mDiffuseSpec);
  mFrameBuffer->AttachTexture(2, *mGlow);
  mFrameBuffer->Clear(0.0f, 0.0f, 0.0f, 1.0f);

  glUseProgram(mProgram->mProgram);
  mProgram->SetParam("uFarPlane", camera->mCurFarPlane);
  GBufferFill(*mGraphicsManager, *mProgram, *white, *camera).DrawModels(mSceneManager->mRenderBuckets, false);
  // Leaves the GL clear colour at all zeros, the value SetDefaultStates starts with.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace tvk
