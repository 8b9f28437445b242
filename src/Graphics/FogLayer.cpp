/*
 * Draws scrolling ground fog. Each Draw first advances the two texture offsets. Then, when the fog
 * object, the camera and every resource exist, it draws into the scene texture with the G-buffer's
 * depth renderbuffer attached, drawing the floor mesh twice with different heights, offsets and
 * alphas. Initialise fetches the mesh and the default fog texture only when none is held, and
 * resets both offsets. Shutdown gives both back through LowerUseCount. SetFogTexture swaps the
 * texture in between frames.
 */
#include "Graphics/FogLayer.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Mesh.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"

namespace tvk {

namespace {

constexpr const char* kMeshId = "MDL_FLOR_FloorPlane";
constexpr const char* kDefaultFogId = "TEX_DOOD_FogLayer";
constexpr const char* kObjectName = "FogLayerEffect";
constexpr unsigned kFogUnit = 0;
constexpr unsigned kNormalDepthUnit = 1;
// The upper layer is drawn more opaque than the lower one.
constexpr float kUpperAlpha = 0.9f;
constexpr float kLowerAlpha = 0.6f;

void WrapPastOne(float& offset) {
  if (offset > 1.0f) offset -= 1.0f;
}

}  // namespace

FogLayer::FogLayer() : RenderPass("FogLayer", 51) {}

void FogLayer::Initialise() {
  RenderPass::Initialise();
  LookUpTargets();
  LoadShaders();
  // Fetched only when none is held, so a repeated Initialise does not take another use of the same
  // mesh or texture.
  if (mGraphicsManager && !mMesh) mMesh = mGraphicsManager->GetMesh(kMeshId, true);
  if (mGraphicsManager && !mFogTexture) mFogTexture = LoadFogTexture(*mGraphicsManager, kDefaultFogId);
  // The upper layer starts half a texture ahead, so the two patterns begin out of step.
  mLowerOffset = {0.0f, 0.0f};
  mUpperOffset = {0.5f, 0.0f};
}

void FogLayer::Shutdown() {
  LowerUseCount(mFogTexture);
  LowerUseCount(mMesh);
  mFogTexture = nullptr;
  mMesh = nullptr;
  mFrameBuffer = nullptr;
  mSceneTexture = mNormalDepth = nullptr;
}

void FogLayer::OnResize(mrl::Uint32, mrl::Uint32) { LookUpTargets(); }

void FogLayer::LookUpTargets() {
  mFrameBuffer = GetFrameBuffer("ScreenSize_Ubyte_FBO");
  mSceneTexture = GetTexture("SceneTexture");
  mNormalDepth = GetTexture("NormalDepthBuffer");
}

void FogLayer::LoadShaders() {
  if (!mGraphicsManager) return;
  mProgram = mGraphicsManager->GetProgram("Fog", "SHD_VERT_FogLayer", "SHD_FRAG_FogLayer");
  if (!mProgram) return;
  for (const char* uniform :
       {"uDiffuse", "uMVP", "uModelView", "uTextureMatrix", "uAlpha", "uCamFarPlane", "uNormalDepth"})
    mProgram->AddParam(uniform);
}

Texture* FogLayer::LoadFogTexture(GraphicsManager& graphics, const char* resourceId) {
  TextureDesc desc;
  desc.mType = GL_UNSIGNED_BYTE;
  desc.mFilter = GL_LINEAR;
  desc.mWrap = GL_REPEAT;
  desc.mGenerateMipmaps = true;
  return graphics.GetTexture(resourceId, desc);
}

// The new texture is loaded before the old one is given up: an id that
// gives none leaves the fog as it was instead of gone for good.
bool FogLayer::SetFogTexture(const char* resourceId) {
  if (!mGraphicsManager) return false;
  // A null id is treated as an id that gives no texture.
  Texture* texture = resourceId ? LoadFogTexture(*mGraphicsManager, resourceId) : nullptr;
  if (!texture) {
    MRL_LOG(mrl::LOG_WARNING) << "setfogtexture: \"" << (resourceId ? resourceId : "")
                              << "\" gives no texture; the fog keeps its texture.";
    return false;
  }
  LowerUseCount(mFogTexture);
  mFogTexture = texture;
  return true;
}

void FogLayer::Scroll() {
  // The lower layer drifts 0.001 per frame and wraps after about 1000 frames. The upper layer
  // drifts 0.0003 from 0.5 and first wraps after about 1667 frames.
  mLowerOffset.x += sLowerScrollPerFrame;
  mUpperOffset.x += sUpperScrollPerFrame;
  for (float* offset : {&mLowerOffset.x, &mLowerOffset.y, &mUpperOffset.x, &mUpperOffset.y}) WrapPastOne(*offset);
}

void FogLayer::Draw(const mrl::GameTime&) {
  // Scrolling runs before every early return, so the drift continues on frames where no fog is
  // drawn.
  Scroll();
  // Hashed once: the name never changes.
  static const mrl::Hash kObjectHash(kObjectName);
  mrl::Object* fog = mrl::ObjectManager::Instance().Get(kObjectHash);
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  if (!fog || !camera || !mGraphicsManager) return;
  OC::Transform* transform = fog->GetComponents().Get<OC::Transform>();
  // The G-buffer is looked up each frame rather than cached with the other targets.
  const FrameBuffer* gBuffer = GetFrameBuffer("GBuffer_FBO");
  if (!mRequirements.Met({PassRequirements::Program(mProgram, "Fog"),
                          {"mesh", kMeshId, "is missing", mMesh != nullptr},
                          PassRequirements::Target(mFogTexture, kDefaultFogId),
                          PassRequirements::Target(mFrameBuffer, "ScreenSize_Ubyte_FBO"),
                          PassRequirements::Target(mSceneTexture, "SceneTexture"),
                          PassRequirements::Target(mNormalDepth, "NormalDepthBuffer"),
                          PassRequirements::Target(gBuffer, "GBuffer_FBO"),
                          {"Transform of the object", kObjectName, "is missing", transform != nullptr}}))
    return;

  // Depth test on with writes off: nearer scene depth hides the fog, and the depth buffer stays as
  // later passes expect it.
  mGraphicsManager->SetDepthTest(true, GL_LEQUAL);
  mGraphicsManager->SetAlphaTest(true);
  mGraphicsManager->SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  mGraphicsManager->SetDepthMask(false);
  BindTarget();
  // Attaches the G-buffer's renderbuffer here, so the depth test compares against the scene's
  // depth.
  FrameBuffer::ShareDepthBuffer(*mFrameBuffer, *gBuffer);

  const mrl::Matrix4 viewProjection = camera->GetViewProjectionMatrix();
  camera->UpdateViewMatrix();
  glUseProgram(mProgram->mProgram);
  mProgram->SetParam("uCamFarPlane", camera->mCurFarPlane);
  BindSampler(*mProgram, *mFogTexture, kFogUnit, "uDiffuse");
  BindSampler(*mProgram, *mNormalDepth, kNormalDepthUnit, "uNormalDepth");

  // A copy, so that lowering it for the second layer leaves the Transform untouched.
  mrl::Matrix4 world = transform->GetWorldMatrix();
  DrawLayer(viewProjection, camera->mView, world, mUpperOffset, kUpperAlpha);
  // Lowers the copy by sLowerLayerDrop in its [3][1] entry, so the second layer is drawn 0.1 below
  // the first.
  world[3][1] -= sLowerLayerDrop;
  DrawLayer(viewProjection, camera->mView, world, mLowerOffset, kLowerAlpha);
  glUseProgram(0);
}

void FogLayer::BindTarget() {
  mFrameBuffer->Bind();
  mFrameBuffer->AttachTexture(0, *mSceneTexture);
}

void FogLayer::DrawLayer(const mrl::Matrix4& viewProjection, const mrl::Matrix4& view, const mrl::Matrix4& world,
                         const mrl::Vector2f& offset, float alpha) {
  const mrl::Matrix4 modelViewProjection = viewProjection.Concatenate(world);
  const mrl::Matrix4 modelView = view.Concatenate(world);
  mProgram->SetParam("uMVP", &modelViewProjection);
  mProgram->SetParam("uModelView", &modelView);
  // Built from the scale 12 and the layer's offset; the texture's repeat wrap lets the offset
  // slide the pattern without seams.
  mProgram->SetParam("uTextureMatrix", ScaleOffsetTextureMatrix(sTextureScale, offset));
  mProgram->SetParam("uAlpha", alpha);
  mMesh->Draw(false);
}

}  // namespace tvk
