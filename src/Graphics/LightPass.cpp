#include "Graphics/LightPass.h"

#include <algorithm>
#include <cmath>

#include "Core/GlobalLighting.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/GBufferFill.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Mesh.h"
#include "Graphics/PassRequirements.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/LogManager.h"

namespace tvk {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kSpotTexelSize = 1.0f / static_cast<float>(LightPass::sSpotlightShadowSize);
// Quad vertex i gets far-plane corner kQuadCorner[i] of the camera frustum
// (whose corners run bottom left, bottom right, top right, top left).
constexpr unsigned kQuadCorner[4] = {3, 0, 2, 1};
// The PCF shader of each shadow quality.
constexpr const char* kPcfShaders[3] = {"SHD_FRAG_Pcf1x1", "SHD_FRAG_Pcf2x2", "SHD_FRAG_Pcf3x3"};

void AddParams(ShaderProgram* program, std::initializer_list<const char*> names) {
  if (!program) return;
  for (const char* name : names) program->AddParam(name);
}

}  // namespace

// The PCF shader supplies the shadow lookup that the fragment shader calls;
// both link into one fragment stage.
ShaderProgram* LightPass::BuildShadowedVolumeProgram(GraphicsManager& graphics, const char* programName,
                                                     const char* fragmentShader) {
  ShaderProgram* program = graphics.GetProgram(programName, nullptr, nullptr);
  if (!program) return nullptr;
  const int quality = std::clamp(graphics.GetShadowQuality(), 0, 2);
  program->AttachShader(graphics.GetShader("SHD_VERT_LightVolume", 0));
  program->AttachShader(graphics.GetShader(kPcfShaders[quality], 1));
  program->AttachShader(graphics.GetShader(fragmentShader, 1));
  program->Link();
  RegisterShadowParams(*program);
  return program;
}

void LightPass::DrawVolume(const OC::Light& light) {
  if (light.mLightType == OC::Light::kPointLight)
    Shapes::DrawSphere();
  else if (light.IsCone())
    Shapes::DrawCone();
}

LightPass::LightPass() : WindowTargetPass("LightPass", 20, {"LightBuffer"}, {"LightBuffer_FBO"}) {}

void LightPass::Initialise() {
  RenderPass::Initialise();
  CreateShadowFrameBuffer("Spotlight_FBO", sSpotlightShadowSize, mSpotlightFrameBuffer);
  CreateShadowFrameBuffer("NPClight_FBO", sNPClightShadowSize, mNPClightFrameBuffer);
  LoadShaders();
  CreateWindowTargets();
  SubscribeShadowQuality(true);
}

void LightPass::Shutdown() {
  SubscribeShadowQuality(false);
  WindowTargetPass::Shutdown();
  mLightBuffer = nullptr;
  mNormalDepthBuffer = nullptr;
  mLightFrameBuffer = nullptr;
  mSharesSceneDepth = false;
  if (mSpotlightFrameBuffer) DestroyFrameBuffer("Spotlight_FBO");
  if (mNPClightFrameBuffer) DestroyFrameBuffer("NPClight_FBO");
  mSpotlightFrameBuffer = nullptr;
  mNPClightFrameBuffer = nullptr;
  mCornerBuffer.Release();
}

void LightPass::CreateShadowFrameBuffer(const char* name, mrl::Uint32 size, FrameBuffer*& frameBuffer) const {
  frameBuffer = CreateFrameBuffer(name, size, size, 1);
  if (frameBuffer) frameBuffer->CreateDepthBuffer();
}

void LightPass::CreateWindowTargets() {
  const mrl::Uint32 width = WindowWidth();
  const mrl::Uint32 height = WindowHeight();
  mLightBuffer = CreateTexture("LightBuffer", TargetDesc(width, height, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_NEAREST));
  const FrameBuffer* gBuffer = GetFrameBuffer("GBuffer_FBO");
  mLightFrameBuffer = CreateFrameBuffer("LightBuffer_FBO", width, height, 1);
  mSharesSceneDepth = mLightFrameBuffer && gBuffer && gBuffer->mDepthBuffer != 0;
  if (mSharesSceneDepth) FrameBuffer::ShareDepthBuffer(*mLightFrameBuffer, *gBuffer);
  mNormalDepthBuffer = GetTexture("NormalDepthBuffer");
}

void LightPass::LoadShaders() {
  if (!mGraphicsManager) return;
  mPointLight = mGraphicsManager->GetProgram("PointLight", "SHD_VERT_LightVolume", "SHD_FRAG_PointLight");
  AddParams(mPointLight, {"uLightPos", "uRadius", "uSpecular", "uDiffuse", "uGBuffer", "uIntensity", "uViewProjMat",
                          "uViewMat", "uCamFarPlane"});
  if (mPointLight) RegisterShadowParams(*mPointLight);
  BuildSpotLightProgram();
  mDirLight = mGraphicsManager->GetProgram("DirLight", "SHD_VERT_LightQuad", "SHD_FRAG_DirLight");
  AddParams(mDirLight, {"uLightDir", "uSpecular", "uDiffuse", "uGBuffer", "uIntensity"});
  mFrustumCornerAttribute = mDirLight ? glGetAttribLocation(mDirLight->mProgram, "in_FrustumCorner") : -1;
  BuildShadowDepthProgram();
  mBasic = mGraphicsManager->GetProgram("Basic", "SHD_VERT_Basic", "SHD_FRAG_Basic");
  AddParams(mBasic, {"uMVP", "uColor"});
}

void LightPass::BuildSpotLightProgram() {
  mSpotLight =
      mGraphicsManager ? BuildShadowedVolumeProgram(*mGraphicsManager, "SpotLight", "SHD_FRAG_SpotLight") : nullptr;
  AddParams(mSpotLight, {"uLightPos", "uTarget", "uAtten", "uSpecular", "uDiffuse", "uCosInnerAngle", "uCosOuterAngle",
                         "uFalloff", "uGBuffer", "uIntensity", "uCastShadow", "uViewProjMat", "uViewMat",
                         "uCamFarPlane"});
}

// The skinning shader offers the bone blend the depth shader calls; both
// link into one vertex stage.
void LightPass::BuildShadowDepthProgram() {
  mShadowDepthMapping =
      AttachSkinnedProgram("ShadowDepthMapping", "SHD_VERT_ShadowDepthMap", "SHD_FRAG_ShadowDepthMap");
  if (!mShadowDepthMapping) return;
  mShadowDepthMapping->Link();
  AddParams(mShadowDepthMapping, {"uFar", "uSkinned", "uMVP", "uModelView"});
  RegisterBoneParam(*mShadowDepthMapping);
}

void LightPass::SubscribeShadowQuality(bool subscribe) {
  if (!mGraphicsManager || subscribe == mSubscribed) return;
  mSubscribed = subscribe;
  if (subscribe)
    mGraphicsManager->OnShadowQualityChanged.Add<LightPass, &LightPass::OnShadowQualityChanged>(this);
  else
    mGraphicsManager->OnShadowQualityChanged.Remove<LightPass, &LightPass::OnShadowQualityChanged>(this);
}

void LightPass::OnShadowQualityChanged(int) {
  if (!mGraphicsManager) return;
  if (mSpotLight) mGraphicsManager->RemoveProgram(mSpotLight);
  mSpotLight = nullptr;
  BuildSpotLightProgram();
}

bool LightPass::HasLightBuffer() {
  return mRequirements.Met({PassRequirements::Target(mLightBuffer, "LightBuffer"),
                            PassRequirements::Target(mLightFrameBuffer, "LightBuffer_FBO")});
}

bool LightPass::CanRenderShadowMaps() {
  return mShadowRequirements.Met({PassRequirements::Program(mShadowDepthMapping, "ShadowDepthMapping"),
                                  PassRequirements::Target(mSpotlightFrameBuffer, "Spotlight_FBO"),
                                  PassRequirements::Target(mNPClightFrameBuffer, "NPClight_FBO")});
}

bool LightPass::CanDrawDirectionalLight() {
  return mDirectionalRequirements.Met({PassRequirements::Program(mDirLight, "DirLight"),
                                       PassRequirements::Target(mNormalDepthBuffer, "NormalDepthBuffer")});
}

bool LightPass::CanDrawVolumes() {
  return mVolumeRequirements.Met({
      PassRequirements::Program(mBasic, "Basic"),
      // The light volumes are marked in the G-buffer's stencil.
      PassRequirements::Target(mSharesSceneDepth ? mLightFrameBuffer : nullptr, "GBuffer_FBO"),
      PassRequirements::Target(mNormalDepthBuffer, "NormalDepthBuffer"),
  });
}

void LightPass::Draw(const mrl::GameTime&) {
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  if (!camera || !mGraphicsManager) return;
  if (!HasLightBuffer()) return;
  mLastFrame.mBatchSizes.clear();
  mLastFrame.mShadowMaps.clear();
  mLastFrame.mShadowCasters.clear();
  CopyFarCorners(*camera);
  mShadowMapsReady = CanRenderShadowMaps();
  if (mShadowMapsReady) RenderShadowMaps();
  AccumulateLights(*camera);
  glClearColor(0, 0, 0, 0);
}

void LightPass::CopyFarCorners(const OC::Type_Camera& camera) {
  for (unsigned vertex = 0; vertex < mFarCorners.size(); ++vertex)
    mFarCorners[vertex] = camera.mFrustum.mLocalCorners[kQuadCorner[vertex]];
}

void LightPass::SetViewport(mrl::Int32 width, mrl::Int32 height) {
  glViewport(0, 0, width, height);
  mGraphicsManager->mViewport = {0, 0, width, height};
}

void LightPass::RenderShadowMaps() {
  mGraphicsManager->SetDepthMask(true);
  mGraphicsManager->SetColourMask(true);
  mGraphicsManager->SetDepthTest(true, GL_LEQUAL);
  mGraphicsManager->SetBlend(false, mGraphicsManager->mBlendSrc, mGraphicsManager->mBlendDst);
  mGraphicsManager->SetAlphaTest(false);
  glUseProgram(mShadowDepthMapping->mProgram);
  if (!mSceneManager->mSpotLights.empty()) RenderSpotShadowMaps();
  if (!mSceneManager->mNPCLights.empty()) RenderNPCShadowMaps();
  glUseProgram(0);
  SetViewport(static_cast<mrl::Int32>(WindowWidth()), static_cast<mrl::Int32>(WindowHeight()));
}

// Both kinds: "uFar", the light's map at attachment 0, cleared to 1 (the
// farthest depth) with the depth buffer.
void LightPass::BeginShadowMap(OC::Light& light, FrameBuffer& frameBuffer) {
  mShadowDepthMapping->SetParam("uFar", light.mFarPlane);
  frameBuffer.AttachTexture(0, *light.GetShadowMap());
  frameBuffer.Clear(1, 1, 1, 0);
  mLastFrame.mShadowMaps.push_back(&light);
}

void LightPass::RenderSpotShadowMaps() {
  SetViewport(sSpotlightShadowSize, sSpotlightShadowSize);
  mSpotlightFrameBuffer->Bind();
  for (OC::Light* light : mSceneManager->mSpotLights) {
    const bool due = light->mOn && light->mVisible && (!light->mStatic || !light->mShadowMapRendered);
    if (!due || !light->HasShadowMap()) continue;
    BeginShadowMap(*light, *mSpotlightFrameBuffer);
    const mrl::Matrix4 view = light->GetViewMatrix();
    const mrl::Matrix4 viewProjection = light->mProjection.Concatenate(view);
    mCasters.clear();
    mSceneManager->CollectModels(light->mFrustum, mCasters);
    // Spot maps hold the level's still geometry only.
    for (OC::Model* model : mCasters)
      if (!model->mIsDynamic && model->mVisible)
        DrawShadowCaster(*light, *model, viewProjection, view, model->mCullShadow, GL_FRONT);
    light->mShadowMapRendered = true;
  }
}

void LightPass::RenderNPCShadowMaps() {
  SetViewport(sNPClightShadowSize, sNPClightShadowSize);
  mNPClightFrameBuffer->Bind();
  for (OC::Light* light : mSceneManager->mNPCLights) {
    const bool due = light->mVisible && (!light->mStatic || !light->mShadowMapRendered);
    if (!due || !light->HasShadowMap()) continue;
    BeginShadowMap(*light, *mNPClightFrameBuffer);
    const mrl::Matrix4 view = light->GetViewMatrix();
    const mrl::Matrix4 viewProjection = light->mProjection.Concatenate(view);
    if (OC::Model* own = light->mModel; own && own->mVisible)
      DrawShadowCaster(*light, *own, viewProjection, view, own->mCull, GL_BACK);
    for (OC::Model* model : light->mShadowModels)
      if (model->mVisible) DrawShadowCaster(*light, *model, viewProjection, view, model->mCull, GL_BACK);
    light->mShadowMapRendered = true;
  }
}

// A caster with a pose throws the shadow of that pose; one without is
// drawn from its bind pose.
void LightPass::DrawShadowCaster(const OC::Light& light, OC::Model& model, const mrl::Matrix4& viewProjection,
                                 const mrl::Matrix4& view, bool cull, GLenum face) {
  Mesh* mesh = model.GetMesh();
  if (!model.mCastShadow || !mesh) return;
  mGraphicsManager->SetCullFace(cull, face);
  const mrl::Matrix4& world = model.GetWorldMatrix();
  const mrl::Matrix4 modelViewProjection = viewProjection.Concatenate(world);
  const mrl::Matrix4 modelView = view.Concatenate(world);
  mShadowDepthMapping->SetParam("uMVP", &modelViewProjection);
  mShadowDepthMapping->SetParam("uModelView", &modelView);
  const mrl::Matrix4* pose = GBufferFill::PoseOf(model);
  mShadowDepthMapping->SetParam("uSkinned", pose ? 1 : 0);
  if (pose) SetBoneParam(*mShadowDepthMapping, pose, static_cast<mrl::Uint32>(mesh->mBones.size()));
  mesh->DrawPositions(pose != nullptr);
  mLastFrame.mShadowCasters.emplace_back(&light, &model);
}

void LightPass::AccumulateLights(OC::Type_Camera& camera) {
  mGraphicsManager->SetDepthMask(false);
  mGraphicsManager->SetAlphaTest(false);
  mLightFrameBuffer->Bind();
  mLightFrameBuffer->AttachTexture(0, *mLightBuffer);
  GatherLights();
  if (mLights.empty()) {
    StartWithDirectionalLight(camera);
  } else {
    const mrl::Matrix4 viewProjection = camera.GetViewProjectionMatrix();
    camera.UpdateViewMatrix();
    glEnable(GL_STENCIL_TEST);
    const auto count = static_cast<mrl::Uint32>(mLights.size());
    for (mrl::Uint32 first = 0; first < count; first += sBatchSize)
      DrawBatch(camera, viewProjection, first, std::min(sBatchSize, count - first));
  }
  glStencilMask(0xFF);
  glDisable(GL_STENCIL_TEST);
  mGraphicsManager->SetColourMask(true);
}

void LightPass::BindNormalDepth(ShaderProgram& program) {
  Texture::SetActiveUnit(0);
  glBindTexture(mNormalDepthBuffer->mTarget, mNormalDepthBuffer->mName);
  program.SetParam("uGBuffer", 0);
}

mrl::Vector3f LightPass::LightDirectionInView(const mrl::Vector3f& direction, const mrl::Matrix4& view) {
  const mrl::Vector3f d = direction.LengthSquared() > 1.0f ? direction.GetNormalised() : direction;
  const mrl::Vector4<float> towards = view * mrl::Vector4<float>{-d.x, -d.y, -d.z, 0.0f};
  const float w = std::fabs(towards.w) > 0.0f ? towards.w : 1.0f;
  return {towards.x / w, towards.y / w, towards.z / w};
}

// The directional light's quad writes every pixel, nothing where it lights
// nothing: written over the buffer it gives what it would add to a clear,
// and the clear can then go. Depth writes are off: a clear that stays
// leaves the scene's depth as it is. What follows is added.
void LightPass::StartWithDirectionalLight(OC::Type_Camera& camera) {
  mGraphicsManager->SetColourMask(true);
  mGraphicsManager->SetDepthTest(false, mGraphicsManager->mDepthFunc);
  mGraphicsManager->SetCullFace(true, GL_BACK);
  mGraphicsManager->SetBlend(false, GL_ONE, GL_ZERO);
  if (!CanDrawDirectionalLight())
    mLightFrameBuffer->Clear(0.0f, 0.0f, 0.0f, 0.0f);
  else {
    ClearUnlessQuadCovers(*mGraphicsManager, *mLightFrameBuffer, *mLightBuffer);
    DrawDirectionalLight(camera);
  }
  mGraphicsManager->SetBlend(true, GL_ONE, GL_ONE);
}

void LightPass::DrawDirectionalLight(OC::Type_Camera& camera) {
  const GlobalLighting& lighting = GlobalLighting::Current();
  glUseProgram(mDirLight->mProgram);
  BindNormalDepth(*mDirLight);
  mDirLight->SetParam("uDiffuse", lighting.DirLightDiffuse);
  mDirLight->SetParam("uIntensity", lighting.DirLightIntensity);
  camera.UpdateViewMatrix();
  mDirLight->SetParam("uLightDir", LightDirectionInView(lighting.DirLightDir, camera.mView));
  FeedFarCorners();
  Shapes::DrawFullScreenQuad(false);
  if (mFrustumCornerAttribute >= 0) glDisableVertexAttribArray(static_cast<GLuint>(mFrustumCornerAttribute));
}

// The corners go to GL as a vertex attribute of the quad's four vertices.
void LightPass::FeedFarCorners() {
  if (mFrustumCornerAttribute < 0) return;
  const float* corners = &mFarCorners[0].x;
  static_assert(sizeof(mFarCorners) == 12 * sizeof(float), "the corners are handed to GL as packed floats");
  if (!mCornerBuffer.IsValid()) {
    mCornerBuffer.UploadFloats(corners, 12);
    mCornerBuffer.Bind(true);
  } else {
    mCornerBuffer.Bind(true);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(mFarCorners), corners);
  }
  const auto location = static_cast<GLuint>(mFrustumCornerAttribute);
  glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(location);
  mCornerBuffer.Bind(false);
}

// None without what every volume needs; each kind only when its program
// linked: one broken program leaves the other lights lit.
void LightPass::GatherLights() {
  mLights.clear();
  if (!CanDrawVolumes()) return;
  const bool points = mPointRequirements.Met({PassRequirements::Program(mPointLight, "PointLight")});
  const bool spots = mSpotRequirements.Met({PassRequirements::Program(mSpotLight, "SpotLight")});
  if (points) AddLitLights(mSceneManager->mPointLights);
  if (spots) AddLitLights(mSceneManager->mSpotLights);
}

void LightPass::AddLitLights(const std::vector<OC::Light*>& lights) {
  for (OC::Light* light : lights)
    if (light->mOn && light->mVisible) mLights.push_back(light);
}

void LightPass::DrawBatch(OC::Type_Camera& camera, const mrl::Matrix4& viewProjection, mrl::Uint32 first,
                          mrl::Uint32 count) {
  mCurrentProgram = nullptr;
  OC::Light* const* batch = mLights.data() + first;
  MarkLightVolumes(batch, count, viewProjection, *mLightFrameBuffer);
  // The marking draws no colour, so the light buffer starts after the first
  // batch's: its quad then shares a software rasteriser's pass over the
  // target with the first lit volumes rather than having one of its own.
  if (first == 0) {
    glDisable(GL_STENCIL_TEST);
    StartWithDirectionalLight(camera);
    glEnable(GL_STENCIL_TEST);
  }
  BeginLitVolumes();
  for (mrl::Uint32 i = 0; i < count; ++i) {
    OC::Light& light = *batch[i];
    const GLuint bit = 1u << i;
    glStencilMask(bit);
    glStencilFunc(GL_EQUAL, 0xFF, bit);
    const bool point = light.mLightType == OC::Light::kPointLight;
    ShaderProgram* program = point ? mPointLight : mSpotLight;
    UseProgram(program, camera);
    const mrl::Matrix4 volume = light.GetVolumeMatrix();
    const mrl::Matrix4 viewVolume = camera.mView.Concatenate(volume);
    const mrl::Matrix4 viewProjectionVolume = viewProjection.Concatenate(volume);
    program->SetParam("uViewMat", &viewVolume);
    program->SetParam("uViewProjMat", &viewProjectionVolume);
    if (point)
      SetPointLightUniforms(light, camera.mView);
    else
      SetSpotLightUniforms(light, camera);
    DrawVolume(light);
  }
  mLastFrame.mBatchSizes.push_back(count);
}

// Both faces are drawn and the first fragment to light a pixel clears its
// bit: each light lights a pixel once, from the face that comes first in
// the mesh (the lit value depends on the surface point the ray runs to).
void LightPass::BeginLitVolumes() {
  mGraphicsManager->SetColourMask(true);
  mGraphicsManager->SetCullFace(false, mGraphicsManager->mCullFaceMode);
  mGraphicsManager->SetDepthTest(false, mGraphicsManager->mDepthFunc);
  glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
}

void LightPass::UseProgram(ShaderProgram* program, const OC::Type_Camera& camera) {
  if (program == mCurrentProgram) return;
  mCurrentProgram = program;
  glUseProgram(program->mProgram);
  program->SetParam("uCamFarPlane", camera.mCurFarPlane);
}

void LightPass::SetPointLightUniforms(OC::Light& light, const mrl::Matrix4& view) {
  ShaderProgram& program = *mPointLight;
  program.SetParam("uIntensity", light.mCurrentIntensity);
  program.SetParam("uLightPos", view.Concatenate(light.GetWorldMatrix()).GetRow3(3));
  program.SetParam("uRadius", light.mSphereRadius);
  program.SetParam("uSpecular", light.mSpecular);
  program.SetParam("uDiffuse", light.mDiffuse);
  BindNormalDepth(program);
}

void LightPass::SetSpotLightUniforms(OC::Light& light, const OC::Type_Camera& camera) {
  ShaderProgram& program = *mSpotLight;
  // Without the shadow-map program no map was drawn this frame.
  const bool shadowed = mShadowMapsReady && light.HasShadowMap();
  const mrl::Vector3f position = light.GetWorldPosition();
  program.SetParam("uCastShadow", shadowed ? 1 : 0);
  program.SetParam("uIntensity", light.mCurrentIntensity);
  program.SetParam("uLightPos", camera.mView * position);
  program.SetParam("uTarget", camera.mView * (position + light.mDir));
  program.SetParam("uAtten", light.mAtten);
  program.SetParam("uSpecular", light.mSpecular);
  program.SetParam("uDiffuse", light.mDiffuse);
  program.SetParam("uCosInnerAngle", std::cos(light.mInnerAngle * kDegreesToRadians));
  program.SetParam("uCosOuterAngle", std::cos(light.mOuterAngle * kDegreesToRadians));
  program.SetParam("uFalloff", light.mFalloff);
  BindNormalDepth(program);
  if (shadowed) {
    const mrl::Matrix4 viewToLight = light.GetViewMatrix().Concatenate(camera.mWorld);
    SetShadowParams(program, viewToLight, light.mProjection, *light.GetShadowMap(), light.mFarPlane, kSpotTexelSize);
  }
}

void LightPass::MarkLightVolumes(OC::Light* const* lights, mrl::Uint32 count, const mrl::Matrix4& viewProjection,
                                 FrameBuffer& frameBuffer) {
  if (!mGraphicsManager || !mVolumeRequirements.Met({PassRequirements::Program(mBasic, "Basic")})) return;
  glUseProgram(mBasic->mProgram);
  mBasic->SetParam("uColor", mrl::Colour::RED);
  mGraphicsManager->SetDepthTest(true, GL_LESS);
  mGraphicsManager->SetColourMask(false);
  frameBuffer.SetColourDrawn(false);
  glStencilMask(0xFF);
  const GLuint current = FrameBuffer::sCurrent;
  if (current != frameBuffer.mName) glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer.mName);
  glClear(GL_STENCIL_BUFFER_BIT);
  if (current != frameBuffer.mName) glBindFramebuffer(GL_FRAMEBUFFER, current);

  for (mrl::Uint32 i = 0; i < std::min(count, sBatchSize); ++i) {
    const OC::Light& light = *lights[i];
    const GLuint bit = 1u << i;
    glStencilMask(bit);
    const mrl::Matrix4 modelViewProjection = viewProjection.Concatenate(lights[i]->GetVolumeMatrix());
    mBasic->SetParam("uMVP", &modelViewProjection);
    const ClipPlaneReach reach = ReachOfVolume(modelViewProjection, light.IsCone());
    // A ray through a convex volume crosses one front face and one back
    // face; inverting the bit on both leaves it set where exactly one of
    // them passes (or, counting failures, fails) the depth test. That holds
    // while the face that may be missing is the one the count ignores.
    if (!light.mNearPlaneCrossed && !reach.mNear)
      MarkInOneDraw(light, GL_KEEP, GL_INVERT);
    else if (light.mNearPlaneCrossed && !reach.mFar)
      MarkInOneDraw(light, GL_INVERT, GL_KEEP);
    else
      MarkInTwoDraws(light, bit);
  }
  frameBuffer.SetColourDrawn(true);
}

// Counting passes: set where the front face lies before the scene and the
// back face behind it. Counting failures: set where the back face lies
// behind the scene and the front face (if not cut away by the near plane)
// before it.
void LightPass::MarkInOneDraw(const OC::Light& light, GLenum depthFail, GLenum depthPass) {
  mGraphicsManager->SetCullFace(false, mGraphicsManager->mCullFaceMode);
  glStencilFunc(GL_ALWAYS, 0xFF, 0xFF);
  glStencilOp(GL_KEEP, depthFail, depthPass);
  DrawVolume(light);
}

// Where the near plane may cut the front faces away while the mesh is
// thought clear of it, or the far plane the back faces of a volume the near
// plane cuts, a missing face would flip the count: each face gets its own
// draw.
void LightPass::MarkInTwoDraws(const OC::Light& light, GLuint bit) {
  if (!light.mNearPlaneCrossed) {
    // The bit stays where the front face lies before the scene and the
    // back face behind it.
    mGraphicsManager->SetCullFace(true, GL_BACK);
    glStencilFunc(GL_ALWAYS, 0xFF, bit);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    DrawVolume(light);
    mGraphicsManager->SetCullFace(true, GL_FRONT);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    DrawVolume(light);
  } else {
    // The front faces may lie behind the camera: set the bit where the
    // scene lies before the back face, clear it where it lies before a
    // front face.
    mGraphicsManager->SetCullFace(true, GL_FRONT);
    glStencilFunc(GL_ALWAYS, 0xFF, bit);
    glStencilOp(GL_KEEP, GL_REPLACE, GL_KEEP);
    DrawVolume(light);
    mGraphicsManager->SetCullFace(true, GL_BACK);
    glStencilFunc(GL_LESS, 0, bit);
    glStencilOp(GL_KEEP, GL_ZERO, GL_KEEP);
    DrawVolume(light);
  }
}

// The clip volume is -w <= z <= w; each bound is a plane, so the corners of
// a box around the mesh tell whether any of it lies beyond. The box is a
// little larger than the mesh: a corner on the plane counts as reaching it.
LightPass::ClipPlaneReach LightPass::ReachOfVolume(const mrl::Matrix4& modelViewProjection, bool cone) {
  constexpr float kSide = 1.01f;
  // The sphere spans -1 to 1 on every axis; the cone's base lies on z = 0
  // and its apex on z = 1.
  const float lowestZ = cone ? -0.01f : -kSide;
  ClipPlaneReach reach;
  for (const float x : {-kSide, kSide})
    for (const float y : {-kSide, kSide})
      for (const float z : {lowestZ, kSide}) {
        const mrl::Vector4f clip = modelViewProjection * mrl::Vector4f{x, y, z, 1.0f};
        reach.mNear = reach.mNear || clip.z <= -clip.w;
        reach.mFar = reach.mFar || clip.z >= clip.w;
      }
  return reach;
}

}  // namespace tvk
