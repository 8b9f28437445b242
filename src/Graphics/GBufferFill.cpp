/*
 * Fills the G-buffer from the render buckets. DrawModels walks the models whose dynamic flag
 * matches and rebinds textures only when the material changes. DrawModel then sets per-model
 * uniforms, the bone pose and the matrices before drawing the mesh. mMask gathers flag bits from
 * the bound material and from the skinning state, and is sent as both uFlag and uFlagV.
 */
#include "Graphics/GBufferFill.h"

#include <array>

#include "Graphics/GraphicsManager.h"
#include "Graphics/Material.h"
#include "Graphics/Mesh.h"
#include "Graphics/RenderBucketMap.h"
#include "Graphics/RenderPass.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Type_Camera.h"

namespace tvk {

namespace {

// The texture unit of each material slot.
constexpr unsigned kNormalUnit = 0;
constexpr unsigned kDiffuseUnit = 1;
constexpr unsigned kGlowUnit = 2;
constexpr unsigned kSpecularUnit = 3;

// Heights are stored 0 to 255 in the model; the shader takes 1 for "as drawn".
constexpr float kHeightScale = 255.0f;

}  // namespace

GBufferFill::GBufferFill(GraphicsManager& graphics, ShaderProgram& program, const Texture& white,
                         OC::Type_Camera& camera)
    : mGraphics(graphics), mProgram(program), mWhite(white), mCamera(camera) {}

const mrl::Matrix4* GBufferFill::PoseOf(const OC::Model& model) {
  const OC::AnimationController* controller = model.mAnimationController;
  const Mesh* mesh = model.GetMesh();
  // A mesh swapped under the controller has other bones: drawn unskinned.
  if (!controller || !mesh || !mesh->mSkinned || controller->GetBoneCount() != mesh->mBones.size()) return nullptr;
  return controller->GetBoneMatrices();
}

void GBufferFill::DrawModels(RenderBucketMap& buckets, bool dynamic) {
  buckets.Begin();
  while (OC::Model* model = buckets.Next()) {
    if (model->mIsDynamic != dynamic) continue;
    const Material* material = model->GetMaterial();
    if (!material || !model->GetMesh()) continue;
    // mMaterial persists across DrawModels calls on this object, so consecutive models that share
    // a material, even across calls, skip rebinding.
    if (material != mMaterial) BindMaterial(*material);
    DrawModel(*model);
  }
}

void GBufferFill::BindMaterial(const Material& material) {
  mMaterial = &material;
  // Rebuilt from the material's slots; the skinned bit is set or cleared per model in DrawModel.
  mMask = 0;
  if (const Texture* normal = material.mTextures[Material::kNormal]) {
    normal->Bind(kNormalUnit);
    mProgram.SetParam("uNormMap", kNormalUnit);
    mMask |= kNormalMap;
  }
  const Texture* diffuse = material.mTextures[Material::kDiffuse];
  (diffuse ? *diffuse : mWhite).Bind(kDiffuseUnit);
  mProgram.SetParam("uDiffuse", kDiffuseUnit);
  if (const Texture* glow = material.mTextures[Material::kGlow]) {
    glow->Bind(kGlowUnit);
    mProgram.SetParam("uGlow", kGlowUnit);
    mMask |= kGlowMap;
  }
  if (const Texture* specular = material.mTextures[Material::kSpecular]) {
    specular->Bind(kSpecularUnit);
    mProgram.SetParam("uSpecular", kSpecularUnit);
    mMask |= kSpecularMap;
  }
  mGraphics.SetCullFace(material.mCull, GL_BACK);
}

void GBufferFill::DrawModel(OC::Model& model) {
  // Translucent models are the translucent pass's.
  if (!model.mVisible || model.mAlpha < 1.0f) return;
  SetSurfaceUniforms(model);
  const mrl::Matrix4* pose = PoseOf(model);
  if (pose) {
    mMask |= kSkinned;
    RenderPass::SetBoneParam(mProgram, pose, static_cast<mrl::Uint32>(model.GetMesh()->mBones.size()));
  } else {
    // Cleared explicitly because mMask outlives each model: otherwise a skinned model would leave
    // the unskinned models after it flagged as skinned.
    mMask &= ~kSkinned;
  }
  mProgram.SetParam("uFlag", mMask);
  mProgram.SetParam("uFlagV", mMask);
  mProgram.SetParam("uTint", model.mTint);
  SetMatrices(model);
  // The mesh is told whether a normal map is bound.
  model.GetMesh()->Draw((mMask & kNormalMap) != 0);
}

void GBufferFill::SetSurfaceUniforms(OC::Model& model) {
  // A stored height of 255 gives a multiplier of 1.
  if (mMask & kNormalMap) mProgram.SetParam("uHeightMultiplier", model.mHeightMultiplier / kHeightScale);
  if (mMask & kGlowMap) {
    // Brightness is normalised by OC::Model::kMaxGlow.
    mProgram.SetParam("uGlowBrightness", model.mGlowBrightness / OC::Model::kMaxGlow);
    mProgram.SetParam("uGlowTint", model.mGlowTint);
  }
  // The texture matrix is rebuilt lazily, only when the model marks it invalid.
  if (!model.mTextureMatrixValid) model.UpdateTextureMatrix();
  mProgram.SetParam("uTexMatrix", model.mTextureMatrix);
}

void GBufferFill::SetMatrices(OC::Model& model) {
  const mrl::Matrix4& world = model.GetWorldMatrix();
  // The camera's view is refreshed before each model, ahead of building the model-view matrix.
  mCamera.UpdateViewMatrix();
  const mrl::Matrix4 modelView = mCamera.mView.Concatenate(world);
  const mrl::Matrix4 modelViewProjection = mCamera.GetViewProjectionMatrix().Concatenate(world);
  mProgram.SetParam("uModelView", &modelView);
  mProgram.SetParam("uMVP", &modelViewProjection);
  std::array<float, 9> normalMatrix{};
  model.ComputeNormalMatrix(mCamera, normalMatrix.data());
  mProgram.SetParam("uNormalMatrix", normalMatrix);
}

}  // namespace tvk
