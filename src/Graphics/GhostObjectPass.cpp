/*
 * Draws one frame's unit silhouettes into the pass's own texture. Draw clears that target, fetches
 * the static normal-depth texture, turns blending on with no depth test and walks the render
 * buckets. Each model that CastsGhost accepts goes to DrawSilhouette in the player or unit colour.
 * Each silhouette drawn raises mSilhouettesDrawn, which HasSilhouettes reads. CreateWindowTargets
 * makes the targets, and Shutdown clears the pointers after the base's Shutdown.
 */
#include "Graphics/GhostObjectPass.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GBufferFill.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Mesh.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_Player.h"
#include "ObjectComponents/Type_Unit.h"
#include "mrl/ObjectGroups.h"
#include "mrl/ObjectManager.h"

namespace tvk {

namespace {

// The texture unit that uNormalDepth samples from.
constexpr unsigned kNormalDepthUnit = 0;

}  // namespace

const mrl::Colour GhostObjectPass::sPlayerColour(145.0f / 255.0f, 87.0f / 255.0f, 179.0f / 255.0f, 0.5f);
const mrl::Colour GhostObjectPass::sUnitColour(1.0f, 0.0f, 0.0f, 0.5f);

GhostObjectPass::GhostObjectPass()
    : WindowTargetPass("GhostObjectPass", 5, {"GhostObjectTexture"}, {"ScreenSize_Ubyte_FBO"}) {}

void GhostObjectPass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  WindowTargetPass::Initialise();
}

void GhostObjectPass::LoadShaders() {
  mProgram = AttachSkinnedProgram(sProgramName, "SHD_VERT_GhostObject", "SHD_FRAG_GhostObject");
  if (!mProgram) return;
  mProgram->Link();
  RegisterBoneParam(*mProgram);
  for (const char* uniform : {"uMVP", "uColor", "uModelView", "uFarPlane", "uNormalDepth"}) mProgram->AddParam(uniform);
}

void GhostObjectPass::CreateWindowTargets() {
  const mrl::Uint32 width = WindowWidth();
  const mrl::Uint32 height = WindowHeight();
  mGhostTexture =
      CreateTexture("GhostObjectTexture", TargetDesc(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST));
  mFrameBuffer = CreateFrameBuffer("ScreenSize_Ubyte_FBO", width, height, 1);
  // Taken here too, but Draw looks it up again each frame.
  mNormalDepth = GetTexture("NormalDepthBuffer");
}

void GhostObjectPass::Shutdown() {
  WindowTargetPass::Shutdown();
  mGhostTexture = mNormalDepth = nullptr;
  mFrameBuffer = nullptr;
}

bool GhostObjectPass::CastsGhost(const OC::Model& model) {
  // Every condition is required; a model whose object is missing or has no Type_Unit is skipped.
  if (!model.mIsDynamic || !model.mVisible || !model.mDrawGhostObject) return false;
  const mrl::Object* object = model.GetObject();
  return object && object->GetComponents().Get<OC::Type_Unit>() != nullptr;
}

OC::Model* GhostObjectPass::FindPlayerModel() {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  const mrl::ObjectNameList* players = objects.GetGroups().Get(mrl::ComponentType<OC::Type_Player>());
  // Only the first name in the group is used, so any other player gets the unit colour.
  if (!players || players->IsEmpty()) return nullptr;
  const mrl::Object* player = objects.Get(*players->Begin());
  return player ? player->GetComponents().Get<OC::Model>() : nullptr;
}

void GhostObjectPass::Draw(const mrl::GameTime&) {
  // Zeroed first, so any early return leaves HasSilhouettes false for this frame.
  mSilhouettesDrawn = 0;
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  if (!camera || !mGraphicsManager) return;
  if (!mRequirements.Met({PassRequirements::Target(mFrameBuffer, "ScreenSize_Ubyte_FBO"),
                          PassRequirements::Target(mGhostTexture, "GhostObjectTexture")}))
    return;
  // Cleared even when the silhouettes cannot be drawn: readers of the
  // texture never see an old frame's.
  ClearTarget();
  // Looked up each frame: the static G-buffer pass owns it.
  mNormalDepth = GetTexture("NormalDepthBuffer");
  if (!mRequirements.Met({PassRequirements::Program(mProgram, sProgramName),
                          PassRequirements::Target(mNormalDepth, "NormalDepthBuffer")}))
    return;

  // Depth test off: whether a unit is hidden is decided in the shader against uNormalDepth, not
  // against the depth buffer.
  mGraphicsManager->SetDepthTest(false, GL_LEQUAL);
  mGraphicsManager->SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  mGraphicsManager->SetAlphaTest(false);
  mGraphicsManager->SetCullFace(true, GL_BACK);

  const mrl::Matrix4 viewProjection = camera->GetViewProjectionMatrix();
  // Refreshed before mView is copied, so the model-view matrices use this frame's view.
  camera->UpdateViewMatrix();
  const mrl::Matrix4 view = camera->mView;
  // Found once per frame and compared by address with each model.
  const OC::Model* player = FindPlayerModel();

  glUseProgram(mProgram->mProgram);
  BindSampler(*mProgram, *mNormalDepth, kNormalDepthUnit, "uNormalDepth");
  mProgram->SetParam("uFarPlane", camera->mCurFarPlane);

  RenderBucketMap& buckets = mSceneManager->mRenderBuckets;
  buckets.Begin();
  // Next returns null after the last model of the bucket map.
  while (OC::Model* model = buckets.Next()) {
    if (!CastsGhost(*model)) continue;
    DrawSilhouette(*model, viewProjection, view, model == player ? sPlayerColour : sUnitColour);
  }
}

void GhostObjectPass::ClearTarget() {
  mGraphicsManager->SetDepthMask(false);
  mFrameBuffer->Bind();
  // Attached each frame before the clear, so the clear lands on the ghost texture.
  mFrameBuffer->AttachTexture(0, *mGhostTexture);
  // With depth writes off only the colour is cleared: an attached G-buffer
  // depth keeps the static scene.
  mFrameBuffer->Clear(0.0f, 0.0f, 0.0f, 0.0f);
}

void GhostObjectPass::DrawSilhouette(OC::Model& model, const mrl::Matrix4& viewProjection, const mrl::Matrix4& view,
                                     const mrl::Colour& colour) {
  // A stale world matrix is rebuilt before both products use it.
  if (!model.mWorldMatrixValid) model.UpdateWorldMatrix();
  const mrl::Matrix4 modelViewProjection = viewProjection.Concatenate(model.mWorldMatrix);
  const mrl::Matrix4 modelView = view.Concatenate(model.mWorldMatrix);
  mProgram->SetParam("uMVP", &modelViewProjection);
  mProgram->SetParam("uColor", colour);
  mProgram->SetParam("uModelView", &modelView);
  // Only a posed skeleton is drawn: the bind pose is not where the unit is.
  const mrl::Matrix4* pose = GBufferFill::PoseOf(model);
  // Without a pose nothing is drawn and the count stays the same, so a frame of only unposed units
  // reports no silhouettes.
  if (!pose) return;
  Mesh& mesh = *model.GetMesh();
  // The bone count comes from the mesh and sets how many pose matrices are sent.
  SetBoneParam(*mProgram, pose, static_cast<mrl::Uint32>(mesh.mBones.size()));
  mesh.DrawPositions(true);
  ++mSilhouettesDrawn;
}

}  // namespace tvk
