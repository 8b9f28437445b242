/*
 * Shared helpers for render passes: fetching the managers from the service registry, setting bone
 * and shadow uniforms, binding samplers, and drawing a blended overlay. Target creation, lookup
 * and release are forwarded to the render-pass manager. Each forwarder returns null or does
 * nothing when that manager is null, and the window-size getters return 0 without a graphics
 * manager. ClearUnlessQuadCovers uses the graphics manager's recorded state to skip clears that
 * the next full-screen quad would overwrite anyway.
 */
#include "Graphics/RenderPass.h"

#include <Bind/Bind.h>

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "mrl/Services.h"

namespace tvk {

// The last row holds the translation, so each axis maps as 0.5 * v + 0.5 * w. Clip x of -1 becomes
// 0 and 1 becomes 1, once divided by w.
const mrl::Matrix4 RenderPass::sBiasMatrix = mrl::Matrix4::FromRows(
    {0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f, 1.0f});

RenderPass::RenderPass(const char* name, mrl::Int32 drawOrder, bool enabled)
    : mEnabled(enabled), mName(name), mDrawOrder(drawOrder) {}

RenderPass::~RenderPass() { bind::Forget(this); }

void RenderPass::Initialise() {
  // Any of these can come back null; the target and window helpers below check before using them.
  mRenderPassManager = mrl::Services::Get<RenderPassManager>();
  mGraphicsManager = mrl::Services::Get<GraphicsManager>();
  mSceneManager = mrl::Services::Get<SceneManager>();
}

void RenderPass::RegisterBoneParam(ShaderProgram& program) { program.AddParam("uBones"); }

void RenderPass::SetBoneParam(ShaderProgram& program, const mrl::Matrix4* boneMatrices, mrl::Uint32 boneCount) {
  // With no matrices or a bone count of 0 the uniform is left as it was.
  if (!boneMatrices || boneCount == 0) return;
  program.SetParam("uBones", boneMatrices, static_cast<int>(boneCount));
}

void RenderPass::RegisterShadowParams(ShaderProgram& program) {
  for (const char* name : {"uVtL", "uLsp", "uDepthMap", "uLightFarPlane", "uTexelSize"}) program.AddParam(name);
}

void RenderPass::SetShadowParams(ShaderProgram& program, const mrl::Matrix4& viewToLight,
                                 const mrl::Matrix4& lightSpace, const Texture& depthTexture, float lightFarPlane,
                                 float texelSize) {
  constexpr unsigned kDepthUnit = 1;
  program.SetParam("uLightFarPlane", lightFarPlane);
  program.SetParam("uTexelSize", texelSize);
  program.SetParam("uVtL", &viewToLight);
  // The bias is concatenated onto the light-space matrix, so light-space positions come out in the
  // 0..1 range the depth map is sampled with.
  const mrl::Matrix4 lightToTexture = sBiasMatrix.Concatenate(lightSpace);
  program.SetParam("uLsp", &lightToTexture);
  // Unit 1 stays active after the call returns, and the caller's later texture binds must take
  // that into account.
  Texture::SetActiveUnit(kDepthUnit);
  glBindTexture(depthTexture.mTarget, depthTexture.mName);
  program.SetParam("uDepthMap", kDepthUnit);
}

void RenderPass::BindSampler(ShaderProgram& program, const Texture& texture, unsigned unit, const char* sampler) {
  texture.Bind(unit);
  program.SetParam(sampler, unit);
}

namespace {

bool QuadCoversTarget(const GraphicsManager& graphics, const Texture& target) {
  const auto& viewport = graphics.mViewport;
  // For example, a viewport of {0, 0, 1280, 720} over a 1280 x 720 target counts as the whole
  // target; any offset or smaller size means a clear is needed.
  const bool wholeTarget = viewport[0] == 0 && viewport[1] == 0 &&
                           viewport[2] == static_cast<mrl::Int32>(target.mWidth) &&
                           viewport[3] == static_cast<mrl::Int32>(target.mHeight);
  // The quad winds counter-clockwise: culling back faces keeps it.
  const bool faceKept = !graphics.mCullFace || graphics.mCullFaceMode == GL_BACK;
  // The stencil test is read from GL itself; every other condition comes from the state the
  // graphics manager has recorded.
  return wholeTarget && faceKept && !graphics.mBlend && !graphics.mAlphaTest && !graphics.mDepthTest &&
         !graphics.mDepthMask && !glIsEnabled(GL_STENCIL_TEST);
}

}  // namespace

void RenderPass::ClearUnlessQuadCovers(const GraphicsManager& graphics, FrameBuffer& frameBuffer,
                                       const Texture& target) {
  // The quad never touches a stencil buffer, so a frame buffer with its own stencil is always
  // cleared.
  if (frameBuffer.mHasStencil || !QuadCoversTarget(graphics, target)) frameBuffer.Clear(0.0f, 0.0f, 0.0f, 0.0f);
}

ShaderProgram* RenderPass::GetTexturedQuadProgram() const {
  if (!mGraphicsManager) return nullptr;
  ShaderProgram* program =
      mGraphicsManager->GetProgram("TexturedQuad", "SHD_VERT_FullScreenQuad", "SHD_FRAG_FullScreenQuad");
  if (program) program->AddParam("uDiffuse");
  return program;
}

void RenderPass::BlendOverlay(ShaderProgram& texturedQuad, const Texture& overlay) const {
  constexpr unsigned kOverlayUnit = 0;
  // Blending stays enabled after the quad is drawn; later passes start from that state.
  mGraphicsManager->SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(texturedQuad.mProgram);
  BindSampler(texturedQuad, overlay, kOverlayUnit, "uDiffuse");
  Shapes::DrawFullScreenQuad(true);
}

mrl::Uint32 RenderPass::WindowWidth() const { return mGraphicsManager ? mGraphicsManager->GetWidth() : 0; }

mrl::Uint32 RenderPass::WindowHeight() const { return mGraphicsManager ? mGraphicsManager->GetHeight() : 0; }

TextureDesc RenderPass::TargetDesc(mrl::Uint32 width, mrl::Uint32 height, GLenum internalFormat, GLenum format,
                                   GLenum type, GLenum filter) {
  TextureDesc desc;
  desc.mWidth = width;
  desc.mHeight = height;
  desc.mInternalFormat = internalFormat;
  desc.mFormat = format;
  desc.mType = type;
  desc.mFilter = filter;
  // Clamping keeps samples taken at the edges from wrapping round to the opposite side of the
  // target.
  desc.mWrap = GL_CLAMP_TO_EDGE;
  return desc;
}

ShaderProgram* RenderPass::AttachSkinnedProgram(const char* name, const char* vertexId,
                                                const char* fragmentId) const {
  ShaderProgram* program = mGraphicsManager ? mGraphicsManager->GetProgram(name, nullptr, nullptr) : nullptr;
  if (!program) return nullptr;
  // The skinning shader goes on first, then the pass's own vertex and fragment shaders. Linking is
  // left to the caller.
  program->AttachShader(mGraphicsManager->GetShader("SHD_VERT_Skinning", 0));
  program->AttachShader(mGraphicsManager->GetShader(vertexId, 0));
  program->AttachShader(mGraphicsManager->GetShader(fragmentId, 1));
  return program;
}

Texture* RenderPass::CreateTexture(const char* name, const TextureDesc& desc) const {
  // Null when the render-pass manager was not found during Initialise or was never fetched.
  return mRenderPassManager ? mRenderPassManager->CreateTexture(name, desc) : nullptr;
}

FrameBuffer* RenderPass::CreateFrameBuffer(const char* name, mrl::Uint32 width, mrl::Uint32 height,
                                           mrl::Uint32 attachmentCount) const {
  return mRenderPassManager ? mRenderPassManager->CreateFrameBuffer(name, width, height, attachmentCount) : nullptr;
}

Texture* RenderPass::GetTexture(const char* name) const {
  return mRenderPassManager ? mRenderPassManager->GetTexture(name) : nullptr;
}

FrameBuffer* RenderPass::GetFrameBuffer(const char* name) const {
  return mRenderPassManager ? mRenderPassManager->GetFrameBuffer(name) : nullptr;
}

void RenderPass::DestroyTexture(const char* name) const {
  if (mRenderPassManager) mRenderPassManager->DestroyTexture(name);
}

void RenderPass::DestroyFrameBuffer(const char* name) const {
  if (mRenderPassManager) mRenderPassManager->DestroyFrameBuffer(name);
}

}  // namespace tvk
