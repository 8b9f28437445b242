/*
 * Applies the NPC lights' shadowed lighting to the light buffer. Each frame, qualifying lights are
 * gathered into batches of at most LightPass::sBatchSize. For each batch the light pass first
 * works over the stencil with the whole batch. Then each light is drawn in turn with its own
 * stencil bit and shadow map, multiplying the light buffer by the shader's output. The program is
 * rebuilt when the graphics manager reports a shadow-quality change. The targets and the light
 * pass are looked up at start and after each resize.
 */
#include "Graphics/DynamicObjPass.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/LightPass.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Type_Camera.h"

namespace tvk {

namespace {

// One texel of the 256 x 256 map of an NPC light.
constexpr float kNPCTexelSize = 1.0f / static_cast<float>(LightPass::sNPClightShadowSize);
// Texture unit of the normal-depth buffer, bound as "uGBuffer".
constexpr unsigned kNormalDepthUnit = 0;

}  // namespace

DynamicObjPass::DynamicObjPass() : RenderPass("DynamicObjPass", 22) {}

void DynamicObjPass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  LookUpTargets();
  SubscribeShadowQuality(true);
}

void DynamicObjPass::Shutdown() {
  mLightFrameBuffer = nullptr;
  mNormalDepth = mLightBuffer = nullptr;
  mLightPass = nullptr;
  // Unsubscribed so the graphics manager no longer calls this pass after shutdown.
  SubscribeShadowQuality(false);
}

void DynamicObjPass::OnResize(mrl::Uint32, mrl::Uint32) { LookUpTargets(); }

void DynamicObjPass::LookUpTargets() {
  mLightFrameBuffer = GetFrameBuffer("LightBuffer_FBO");
  mLightBuffer = GetTexture("LightBuffer");
  mNormalDepth = GetTexture("NormalDepthBuffer");
  // Null when there is no pass of that name or it is not a LightPass; Draw then does nothing.
  mLightPass = mRenderPassManager ? dynamic_cast<LightPass*>(mRenderPassManager->GetRenderPass("LightPass")) : nullptr;
}

void DynamicObjPass::LoadShaders() {
  if (!mGraphicsManager) return;
  mProgram = LightPass::BuildShadowedVolumeProgram(*mGraphicsManager, "NpcLight", "SHD_FRAG_NpcLight");
  if (!mProgram) return;
  for (const char* uniform : {"uGBuffer", "uViewProjMat", "uViewMat", "uCamFarPlane"}) mProgram->AddParam(uniform);
}

void DynamicObjPass::SubscribeShadowQuality(bool subscribe) {
  // The mSubscribed flag keeps repeated Initialise or Shutdown calls from adding the handler twice
  // or removing one that is not there.
  if (!mGraphicsManager || subscribe == mSubscribed) return;
  mSubscribed = subscribe;
  if (subscribe)
    mGraphicsManager->OnShadowQualityChanged.Add<DynamicObjPass, &DynamicObjPass::OnShadowQualityChanged>(this);
  else
    mGraphicsManager->OnShadowQualityChanged.Remove<DynamicObjPass, &DynamicObjPass::OnShadowQualityChanged>(this);
}

// The old program goes first, or the previous quality's PCF shader would
// stay attached beside the new one.
void DynamicObjPass::OnShadowQualityChanged(int) {
  if (!mGraphicsManager) return;
  if (mProgram) mGraphicsManager->RemoveProgram(mProgram);
  mProgram = nullptr;
  LoadShaders();
}

bool DynamicObjPass::Qualifies(const OC::Light& light) {
  const OC::Model* model = light.mModel;
  // A light counts only if it is on, visible and has a shadow map, and its model is visible, casts
  // shadows and is fully opaque. A light with no model, or with an alpha below 1, is left out.
  return light.HasShadowMap() && light.mOn && light.mVisible && model && model->mVisible && model->mCastShadow &&
         model->mAlpha >= 1.0f;
}

void DynamicObjPass::Draw(const mrl::GameTime&) {
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  // Cleared before the early returns, so a frame that draws nothing reports no batches.
  mLastBatchSizes.clear();
  // With no camera, no graphics manager or no NPC lights, the frame is skipped before the
  // requirement checks.
  if (!camera || !mGraphicsManager || mSceneManager->mNPCLights.empty()) return;
  if (!mRequirements.Met({PassRequirements::Program(mProgram, "NpcLight"),
                          PassRequirements::Target(mLightFrameBuffer, "LightBuffer_FBO"),
                          PassRequirements::Target(mLightBuffer, "LightBuffer"),
                          PassRequirements::Target(mNormalDepth, "NormalDepthBuffer"),
                          {"pass", "LightPass", "is missing", mLightPass != nullptr}}))
    return;

  const mrl::Matrix4 viewProjection = camera->GetViewProjectionMatrix();
  camera->UpdateViewMatrix();
  mLightFrameBuffer->Bind();
  mLightFrameBuffer->AttachTexture(0, *mLightBuffer);
  mGraphicsManager->SetDepthMask(false);
  mGraphicsManager->SetDepthTest(false, mGraphicsManager->mDepthFunc);
  mGraphicsManager->SetAlphaTest(false);
  // With factors zero and source colour, each pixel becomes the light buffer times the shader
  // output. White leaves the light unchanged; black removes it.
  mGraphicsManager->SetBlend(true, GL_ZERO, GL_SRC_COLOR);
  glEnable(GL_STENCIL_TEST);

  mBatch.clear();
  for (OC::Light* light : mSceneManager->mNPCLights) {
    if (!Qualifies(*light)) continue;
    mBatch.push_back(light);
    // Each light in a batch needs its own stencil bit, so a full batch is drawn at once. With a
    // batch size of 8, eleven qualifying lights are drawn as 8 and then 3.
    if (mBatch.size() == LightPass::sBatchSize) DrawBatch(*camera, viewProjection);
  }
  if (!mBatch.empty()) DrawBatch(*camera, viewProjection);

  // Restored once after all batches, so later passes get full stencil writes, colour writes,
  // back-face culling and no stencil test.
  glStencilMask(0xFF);
  mGraphicsManager->SetColourMask(true);
  mGraphicsManager->SetCullFace(true, GL_BACK);
  glDisable(GL_STENCIL_TEST);
}

void DynamicObjPass::DrawBatch(OC::Type_Camera& camera, const mrl::Matrix4& viewProjection) {
  const auto count = static_cast<mrl::Uint32>(mBatch.size());
  // Runs the light pass's volume marking for the whole batch first; the per-light stencil tests
  // below depend on it.
  mLightPass->MarkLightVolumes(mBatch.data(), count, viewProjection, *mLightFrameBuffer);
  glUseProgram(mProgram->mProgram);
  BindSampler(*mProgram, *mNormalDepth, kNormalDepthUnit, "uGBuffer");
  mProgram->SetParam("uCamFarPlane", camera.mCurFarPlane);
  mLightPass->BeginLitVolumes();
  for (mrl::Uint32 i = 0; i < count; ++i) {
    OC::Light& light = *mBatch[i];
    // Light i owns stencil bit i: only that bit is written and tested. The test passes where the
    // bit is set, because 0xFF masked by the bit equals the bit. For i = 2 the bit is 4.
    const GLuint bit = 1u << i;
    glStencilMask(bit);
    glStencilFunc(GL_EQUAL, 0xFF, bit);
    // Built from the light's view matrix and the camera's world matrix, so camera-space positions
    // can be mapped into the light's space for the shadow lookup.
    const mrl::Matrix4 viewToLight = light.GetViewMatrix().Concatenate(camera.mWorld);
    // Each NPC shadow map is sampled with the texel size of the 256 x 256 NPC maps.
    SetShadowParams(*mProgram, viewToLight, light.mProjection, *light.GetShadowMap(), light.mFarPlane, kNPCTexelSize);
    const mrl::Matrix4 volume = light.GetVolumeMatrix();
    const mrl::Matrix4 viewVolume = camera.mView.Concatenate(volume);
    const mrl::Matrix4 viewProjectionVolume = viewProjection.Concatenate(volume);
    mProgram->SetParam("uViewMat", &viewVolume);
    mProgram->SetParam("uViewProjMat", &viewProjectionVolume);
    LightPass::DrawVolume(light);
  }
  // Records this batch's light count; the list starts again empty at each Draw.
  mLastBatchSizes.push_back(count);
  mBatch.clear();
}

}  // namespace tvk
