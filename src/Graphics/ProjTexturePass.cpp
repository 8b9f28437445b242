/*
 * Paints each visible projective texture onto the scene surfaces inside its volume. Draw collects
 * the projectors that are on, visible and placed, checks programs and targets, and binds the
 * screen-size frame buffer with the scene texture and the G-buffer's depth. It then works in
 * batches: MarkStencil gives each projector of the batch its own stencil bit, set where scene
 * surface lies inside its volume, and DrawBatch draws each volume again with the projection
 * program where its bit is set, blending into the scene texture. Initialise must run before Draw,
 * and OnResize fetches the targets again.
 */
#include "Graphics/ProjTexturePass.h"

#include <algorithm>

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "ObjectComponents/ProjectiveTexture.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/Colour.h"

namespace tvk {

namespace {

constexpr const char* kProjectionProgram = "ProjTextureShader";
constexpr const char* kMarkingProgram = "Basic";
// One unit per sampler of the projection program, so the normal-depth, light and diffuse textures
// stay bound side by side.
constexpr unsigned kNormalDepthUnit = 0;
constexpr unsigned kLightBufferUnit = 1;
constexpr unsigned kDiffuseUnit = 2;
// A corner counts as beyond the near plane only past this distance, so a
// volume that merely touches the plane keeps the depth-pass marking.
constexpr float kPlaneTolerance = 0.001f;

}  // namespace

ProjTexturePass::ProjTexturePass() : RenderPass("ProjTexturePass", 40) {}

void ProjTexturePass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  FetchTargets();
}

void ProjTexturePass::Shutdown() {
  mFrameBuffer = nullptr;
  mNormalDepth = mLightBuffer = mSceneTexture = nullptr;
}

// Targets are looked up by name again after a resize; the programs are kept.
void ProjTexturePass::OnResize(mrl::Uint32, mrl::Uint32) {
  Shutdown();
  FetchTargets();
}

void ProjTexturePass::FetchTargets() {
  mFrameBuffer = GetFrameBuffer("ScreenSize_Ubyte_FBO");
  mNormalDepth = GetTexture("NormalDepthBuffer");
  mLightBuffer = GetTexture("LightBuffer");
  mSceneTexture = GetTexture("SceneTexture");
}

// Either program may stay null here; HasWhatItNeeds then reports it and Draw skips the frame.
void ProjTexturePass::LoadShaders() {
  if (!mGraphicsManager) return;
  mProjection =
      mGraphicsManager->GetProgram(kProjectionProgram, "SHD_VERT_ProjectiveTexture", "SHD_FRAG_ProjectiveTexture");
  if (mProjection) {
    for (const char* uniform :
         {"uCamFarPlane", "uMVP", "uModelView", "uMatrix", "uDiffuse", "uNormalDepth", "uLightBuffer", "uAlpha"})
      mProjection->AddParam(uniform);
  }
  mMarking = mGraphicsManager->GetProgram(kMarkingProgram, "SHD_VERT_Basic", "SHD_FRAG_Basic");
  if (mMarking) {
    for (const char* uniform : {"uMVP", "uColor"}) mMarking->AddParam(uniform);
  }
}

void ProjTexturePass::CollectVisible() {
  mVisible.clear();
  if (!mSceneManager) return;
  for (OC::ProjectiveTexture* projector : mSceneManager->mProjectiveTextures)
    if (projector->mOn && projector->mVisible && projector->GetTransform()) mVisible.push_back(projector);
}

// The G-buffer must carry a depth buffer, not merely exist, since BindTarget shares it; when it
// lacks one the log reads: ProjTexturePass draws nothing: depth buffer of "GBuffer_FBO" is
// missing.
bool ProjTexturePass::HasWhatItNeeds(const FrameBuffer* gBuffer) {
  return mRequirements.Met({PassRequirements::Program(mProjection, kProjectionProgram),
                            PassRequirements::Program(mMarking, kMarkingProgram),
                            PassRequirements::Target(mFrameBuffer, "ScreenSize_Ubyte_FBO"),
                            PassRequirements::Target(mNormalDepth, "NormalDepthBuffer"),
                            PassRequirements::Target(mLightBuffer, "LightBuffer"),
                            PassRequirements::Target(mSceneTexture, "SceneTexture"),
                            {"depth buffer of", "GBuffer_FBO", "is missing", gBuffer && gBuffer->mDepthBuffer != 0}});
}

void ProjTexturePass::Draw(const mrl::GameTime&) {
  // The statistics are reset on every call, so a frame that draws nothing leaves them empty.
  mLastFrame.mBatchSizes.clear();
  mLastFrame.mStencilClears = 0;
  mLastFrame.mMarkedFromInside.clear();
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  if (!camera || !mGraphicsManager) return;
  // Nothing to project: not a single GL call.
  CollectVisible();
  if (mVisible.empty()) return;
  const FrameBuffer* gBuffer = GetFrameBuffer("GBuffer_FBO");
  if (!HasWhatItNeeds(gBuffer)) return;

  const mrl::Matrix4 viewProjection = camera->GetViewProjectionMatrix();
  BindTarget(*gBuffer);
  mGraphicsManager->SetAlphaTest(true);
  mGraphicsManager->SetDepthTest(true, GL_LEQUAL);
  // The volumes are tested against the scene's depth and must not change it.
  mGraphicsManager->SetDepthMask(false);
  glEnable(GL_STENCIL_TEST);
  mGraphicsManager->SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // Batches hold at most sBatchSize projectors: with 10 projectors and a batch size of 8, first =
  // 0 draws 8 and first = 8 draws min(8, 2) = 2, and each batch clears the stencil once.
  const auto total = static_cast<mrl::Uint32>(mVisible.size());
  for (mrl::Uint32 first = 0; first < total; first += sBatchSize)
    DrawBatch(mVisible.data() + first, std::min(sBatchSize, total - first), *camera, viewProjection);

  // The stencil writes and face culling the passes after it expect.
  glStencilMask(0xFF);
  mGraphicsManager->SetCullFace(true, GL_BACK);
  glDisable(GL_STENCIL_TEST);
}

void ProjTexturePass::BindTarget(const FrameBuffer& gBuffer) {
  mFrameBuffer->Bind();
  mFrameBuffer->AttachTexture(0, *mSceneTexture);
  FrameBuffer::ShareDepthBuffer(*mFrameBuffer, gBuffer);
}

void ProjTexturePass::DrawBatch(OC::ProjectiveTexture* const* projectors, mrl::Uint32 count, OC::Type_Camera& camera,
                                const mrl::Matrix4& viewProjection) {
  // Marking leaves the colour mask off and culling on. Painting turns colour back on, draws both
  // faces and drops the depth test, since the stencil bit already holds where the surface lies
  // inside the volume.
  MarkStencil(projectors, count, camera, viewProjection);
  mGraphicsManager->SetColourMask(true);
  mGraphicsManager->SetCullFace(false, mGraphicsManager->mCullFaceMode);
  mGraphicsManager->SetDepthTest(false, mGraphicsManager->mDepthFunc);
  // A pixel painted clears its bit: each projector paints it once although
  // both faces of the volume are drawn.
  glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
  glUseProgram(mProjection->mProgram);
  BindSampler(*mProjection, *mNormalDepth, kNormalDepthUnit, "uNormalDepth");
  BindSampler(*mProjection, *mLightBuffer, kLightBufferUnit, "uLightBuffer");
  mProjection->SetParam("uCamFarPlane", camera.mCurFarPlane);
  // Paint reads camera.mView, so the view matrix is brought up to date first.
  camera.UpdateViewMatrix();
  // The bit advances for a projector without texture too: its mark stays
  // until the next batch's clear.
  for (mrl::Uint32 i = 0; i < count; ++i) Paint(*projectors[i], camera, viewProjection, 1u << i);
  mLastFrame.mBatchSizes.push_back(count);
}

void ProjTexturePass::Paint(const OC::ProjectiveTexture& projector, OC::Type_Camera& camera,
                            const mrl::Matrix4& viewProjection, GLuint bit) {
  const Texture* diffuse = projector.GetDiffuseTexture();
  if (!diffuse) return;
  BindSampler(*mProjection, *diffuse, kDiffuseUnit, "uDiffuse");
  // Writes touch only this projector's bit, so the GL_ZERO on pass clears that bit alone.
  glStencilMask(bit);
  // The test compares under the bit: with bit 4, (0xFF & 4) == (stencil & 4) holds only where the
  // marking set bit 4.
  glStencilFunc(GL_EQUAL, 0xFF, bit);
  const mrl::Matrix4 volume = projector.GetVolumeMatrix();
  const mrl::Matrix4 modelViewProjection = viewProjection.Concatenate(volume);
  const mrl::Matrix4 modelView = camera.mView.Concatenate(volume);
  mProjection->SetParam("uMVP", &modelViewProjection);
  mProjection->SetParam("uModelView", &modelView);
  mProjection->SetParam("uAlpha", projector.mAlpha);
  // Camera view space to world, to the projector's view, its clip space and
  // texture space.
  const mrl::Matrix4 toTexture = sBiasMatrix.Concatenate(projector.GetProjectionMatrix())
                                     .Concatenate(projector.GetViewMatrix())
                                     .Concatenate(camera.mWorld);
  mProjection->SetParam("uMatrix", &toTexture);
  Shapes::DrawPyramid();
}

void ProjTexturePass::MarkStencil(OC::ProjectiveTexture* const* projectors, mrl::Uint32 count,
                                  const OC::Type_Camera& camera, const mrl::Matrix4& viewProjection) {
  glUseProgram(mMarking->mProgram);
  mMarking->SetParam("uColor", mrl::Colour::RED);
  mGraphicsManager->SetDepthTest(true, GL_LESS);
  // A full mask, so the clear zeroes every bit of the batch.
  glStencilMask(0xFF);
  // glClear acts on the bound frame buffer. When FrameBuffer::sCurrent names another one,
  // mFrameBuffer is bound for the clear and that other one is bound back after it.
  const GLuint current = FrameBuffer::sCurrent;
  if (current != mFrameBuffer->mName) glBindFramebuffer(GL_FRAMEBUFFER, mFrameBuffer->mName);
  glClear(GL_STENCIL_BUFFER_BIT);
  if (current != mFrameBuffer->mName) glBindFramebuffer(GL_FRAMEBUFFER, current);
  ++mLastFrame.mStencilClears;
  for (mrl::Uint32 i = 0; i < count; ++i) {
    const GLuint bit = 1u << i;
    // Marking with GL_REPLACE writes the reference 0xFF, but through this mask only this
    // projector's bit changes.
    glStencilMask(bit);
    MarkVolume(*projectors[i], camera, viewProjection, bit);
  }
}

// A positive distance past the tolerance counts as outside the plane, and the answer is true as
// soon as corners on both sides are seen. With corner distances -5 and 0.0005, both count as
// inside and the result is false; with 0.01 instead of 0.0005 the result is true.
bool ProjTexturePass::CrossesPlane(const Frustum::Plane& plane, const Frustum& volume) {
  unsigned outside = 0;
  unsigned inside = 0;
  for (const mrl::Vector3f& corner : volume.mWorldCorners) {
    const float distance = plane.x * corner.x + plane.y * corner.y + plane.z * corner.z + plane.w;
    ++(distance > kPlaneTolerance ? outside : inside);
    if (outside > 0 && inside > 0) return true;
  }
  return false;
}

void ProjTexturePass::MarkVolume(const OC::ProjectiveTexture& projector, const OC::Type_Camera& camera,
                                 const mrl::Matrix4& viewProjection, GLuint bit) {
  // A volume cut by the near plane may have its near faces clipped. It therefore gets the
  // depth-fail marking and is recorded as marked from inside.
  if (CrossesPlane(camera.mFrustum.mPlanes[Frustum::kNear], projector.mFrustum)) {
    mLastFrame.mMarkedFromInside.push_back(&projector);
    MarkVolumeDepthFail(projector, viewProjection, bit);
  } else {
    MarkVolumeDepthPass(projector, viewProjection, bit);
  }
}

// The bit ends set where a near face lies in front of the scene surface and
// the far face behind it: the surface is inside the volume.
void ProjTexturePass::MarkVolumeDepthPass(const OC::ProjectiveTexture& projector, const mrl::Matrix4& viewProjection,
                                          GLuint bit) {
  // The fields are culled faces, stencil function, reference, depth-fail op and depth-pass op.
  // Front faces set the bit where they pass the depth test, and back faces clear it where they
  // pass too. Surface beyond the volume is set, then cleared; surface between the faces is set and
  // kept.
  static constexpr MarkingDraw kDraws[2] = {{GL_BACK, GL_ALWAYS, 0xFF, GL_KEEP, GL_REPLACE},
                                            {GL_FRONT, GL_ALWAYS, 0xFF, GL_KEEP, GL_ZERO}};
  MarkWith(kDraws, projector, viewProjection, bit);
}

// The near faces may be clipped away by the camera's near plane: set the bit
// where the far face lies behind the surface, clear it where a near face
// does too.
void ProjTexturePass::MarkVolumeDepthFail(const OC::ProjectiveTexture& projector, const mrl::Matrix4& viewProjection,
                                          GLuint bit) {
  // Back faces set the bit where they fail the depth test. Front faces, with GL_LESS against
  // reference 0, touch only pixels whose bit is set, and clear it where they also fail, that is
  // where the surface lies in front of the volume.
  static constexpr MarkingDraw kDraws[2] = {{GL_FRONT, GL_ALWAYS, 0xFF, GL_REPLACE, GL_KEEP},
                                            {GL_BACK, GL_LESS, 0, GL_ZERO, GL_KEEP}};
  MarkWith(kDraws, projector, viewProjection, bit);
}

// Both draws use the same volume transform as Paint. The colour mask is off so only the stencil
// changes, and the bit is the test mask while the write mask comes from the caller.
void ProjTexturePass::MarkWith(const MarkingDraw (&draws)[2], const OC::ProjectiveTexture& projector,
                               const mrl::Matrix4& viewProjection, GLuint bit) {
  const mrl::Matrix4 modelViewProjection = viewProjection.Concatenate(projector.GetVolumeMatrix());
  mMarking->SetParam("uMVP", &modelViewProjection);
  mGraphicsManager->SetColourMask(false);
  for (const MarkingDraw& draw : draws) {
    mGraphicsManager->SetCullFace(true, draw.mCulledFaces);
    glStencilFunc(draw.mFunction, draw.mReference, bit);
    glStencilOp(GL_KEEP, draw.mDepthFail, draw.mDepthPass);
    Shapes::DrawPyramid();
  }
}

}  // namespace tvk
