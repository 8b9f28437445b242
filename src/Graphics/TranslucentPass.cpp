/*
 * Draws the frame's translucent models over the lit scene. CollectModels culls them and sorts them
 * far to near. Draw then checks every program and target it needs, sets blending with depth
 * testing against the shared G-buffer depth and no depth writes, and draws each model with its own
 * textures, skinning and matrices. Targets are looked up by name on initialise and on resize and
 * are never owned. The sorted list is filled and cleared within each Draw, keeping only its
 * storage.
 */
#include "Graphics/TranslucentPass.h"

#include <algorithm>

#include "Graphics/CompositePass.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/GBufferFill.h"
#include "Graphics/GBufferPassStatic.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Material.h"
#include "Graphics/Mesh.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Type_Camera.h"

namespace tvk {

namespace {

// Texture units for the per-model diffuse and specular maps and the per-frame light buffer.
constexpr unsigned kDiffuseUnit = 0;
constexpr unsigned kSpecularUnit = 1;
constexpr unsigned kLightUnit = 2;

// Registered with the program at load; SetParam later refers to them by these names.
constexpr const char* kUniforms[] = {"uAlpha", "uSkinned",       "uDiffuse", "uSpecular",  "uLightBuffer",
                                     "uFlag",  "uGlobalAmbient", "uMVP",     "uTexMatrix", "uTint"};

}  // namespace

TranslucentPass::TranslucentPass() : RenderPass("TranslucentPass", 50) {}

// Shaders first, then targets; both are needed before the first Draw.
void TranslucentPass::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  FetchTargets();
}

void TranslucentPass::LoadShaders() {
  mProgram = AttachSkinnedProgram(sProgramName, "SHD_VERT_Translucent", "SHD_FRAG_Translucent");
  // A missing program leaves mProgram null, and the requirement check in Draw then skips the pass.
  if (!mProgram) return;
  mProgram->Link();
  for (const char* uniform : kUniforms) mProgram->AddParam(uniform);
  // The bone uniforms are registered after the fixed ones, on the linked program.
  RegisterBoneParam(*mProgram);
}

void TranslucentPass::OnResize(mrl::Uint32, mrl::Uint32) { FetchTargets(); }

void TranslucentPass::FetchTargets() {
  mFrameBuffer = GetFrameBuffer("ScreenSize_Ubyte_FBO");
  mSceneTexture = GetTexture("SceneTexture");
}

const TranslucentPass::DepthSortedModels& TranslucentPass::CollectModels(OC::Type_Camera& camera) {
  mModels.clear();
  if (!mSceneManager) return mModels;
  // Updates the view matrix so the culling below uses this frame's camera.
  camera.UpdateViewMatrix();
  for (OC::Model* model : mSceneManager->mTranslucentModels) {
    // Without a mesh or a material there is nothing to draw.
    if (!model->mVisible || !model->GetMesh() || !model->GetMaterial()) continue;
    float depth = 0.0f;
    // IsCulled also writes the model's view-space depth, which becomes the sort key.
    if (SceneManager::IsCulled(*model, camera.mFrustum, camera.mView, &depth)) continue;
    mModels.emplace_back(depth, model);
  }
  // Ascending view-space z: the most negative, the farthest, first.
  std::stable_sort(mModels.begin(), mModels.end(),
                   [](const auto& left, const auto& right) { return left.first < right.first; });
  return mModels;
}

void TranslucentPass::Draw(const mrl::GameTime&) {
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  if (!camera || !mGraphicsManager) return;
  // With no visible translucent model, the render state is left untouched.
  if (CollectModels(*camera).empty()) return;
  const Texture* light = GetTexture("LightBuffer");
  const Texture* white = GetTexture(GBufferPassStatic::sWhiteTextureName);
  const FrameBuffer* gBuffer = GetFrameBuffer("GBuffer_FBO");
  if (!mRequirements.Met({PassRequirements::Program(mProgram, sProgramName),
                          PassRequirements::Target(mFrameBuffer, "ScreenSize_Ubyte_FBO"),
                          PassRequirements::Target(mSceneTexture, "SceneTexture"),
                          PassRequirements::Target(light, "LightBuffer"),
                          PassRequirements::Target(gBuffer, "GBuffer_FBO"),
                          PassRequirements::Target(white, GBufferPassStatic::sWhiteTextureName)}))
    return;

  // Blending over the scene with depth writes off means farther models, drawn first, still show
  // through nearer ones. It also keeps the shared G-buffer depth as the opaque geometry left it.
  mGraphicsManager->SetDepthTest(true, GL_LEQUAL);
  mGraphicsManager->SetAlphaTest(true);
  mGraphicsManager->SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  mGraphicsManager->SetDepthMask(false);
  mFrameBuffer->Bind();
  mFrameBuffer->AttachTexture(0, *mSceneTexture);
  // The scene's depth, for the depth test.
  FrameBuffer::ShareDepthBuffer(*mFrameBuffer, *gBuffer);

  glUseProgram(mProgram->mProgram);
  // The frame's uniforms and light buffer are set once here; only the per-model ones change in the
  // loop.
  mProgram->SetParam("uGlobalAmbient", CompositePass::GetGlobalAmbient());
  BindSampler(*mProgram, *light, kLightUnit, "uLightBuffer");
  const mrl::Matrix4 viewProjection = camera->GetViewProjectionMatrix();
  for (const auto& [depth, model] : mModels) DrawModel(*model, viewProjection, *white);
  // The list holds model pointers only for this frame; clearing it keeps its storage for the next.
  mModels.clear();
}

void TranslucentPass::DrawModel(OC::Model& model, const mrl::Matrix4& viewProjection, const Texture& white) {
  // Face culling follows each material's own flag.
  mGraphicsManager->SetCullFace(model.GetMaterial()->mCull, GL_BACK);
  Mesh& mesh = *model.GetMesh();
  // A posed model is drawn skinned, with one bone matrix per mesh bone; otherwise uSkinned is 0.
  if (const mrl::Matrix4* pose = GBufferFill::PoseOf(model)) {
    mProgram->SetParam("uSkinned", 1);
    SetBoneParam(*mProgram, pose, static_cast<mrl::Uint32>(mesh.mBones.size()));
  } else {
    mProgram->SetParam("uSkinned", 0);
  }
  SetModelParams(model, viewProjection, white);
  mesh.Draw(false);
}

void TranslucentPass::SetModelParams(OC::Model& model, const mrl::Matrix4& viewProjection, const Texture& white) {
  const Material& material = *model.GetMaterial();
  // Without a diffuse texture the model shows its tint.
  const Texture* diffuse = material.mTextures[Material::kDiffuse];
  BindSampler(*mProgram, diffuse ? *diffuse : white, kDiffuseUnit, "uDiffuse");
  // The texture matrix is rebuilt only when the model has marked it invalid.
  if (!model.mTextureMatrixValid) model.UpdateTextureMatrix();
  mProgram->SetParam("uTexMatrix", model.mTextureMatrix);
  if (const Texture* specular = material.mTextures[Material::kSpecular]) {
    BindSampler(*mProgram, *specular, kSpecularUnit, "uSpecular");
    // uFlag tells the shader whether a specular map was bound for this model.
    mProgram->SetParam("uFlag", 1);
  } else {
    mProgram->SetParam("uFlag", 0);
  }
  mProgram->SetParam("uAlpha", model.mAlpha);
  mProgram->SetParam("uTint", model.mTint);
  // The model's world matrix combined with the frame's view-projection.
  const mrl::Matrix4 modelViewProjection = viewProjection.Concatenate(model.GetWorldMatrix());
  mProgram->SetParam("uMVP", &modelViewProjection);
}

}  // namespace tvk
