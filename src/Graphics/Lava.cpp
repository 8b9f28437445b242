/*
 * Draws the lava floor into the G-buffer. Initialise obtains the program with its outputs bound,
 * the floor mesh with a tangent array, a material holding the diffuse, normal and glow textures,
 * and the second diffuse kept apart from it. Shutdown lowers each of these use counts. Each Draw
 * looks up the camera, "GBuffer_FBO" and the "LavaEffect" object's Transform, then checks
 * everything against the requirement list. Only then does it advance the animation, set the
 * matrices and uniforms, bind the four textures to units 0 to 3 and draw the mesh.
 */
#include "Graphics/Lava.h"

#include <cmath>

#include "Graphics/GraphicsManager.h"
#include "Graphics/Material.h"
#include "Graphics/Mesh.h"
#include "Graphics/SceneManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/ObjectManager.h"

namespace tvk {

namespace {

// These ids are used both to load the resources and to name whatever is missing when the
// requirements are logged.
constexpr const char* kMeshId = "MDL_FLOR_FloorPlane";
constexpr const char* kDiffuseId = "TEX_DOOD_LavaRepeatDiffuse";
constexpr const char* kGlowId = "TEX_DOOD_LavaRepeatGlow";
constexpr const char* kNormalId = "TEX_DOOD_LavaRepeatNormal";
constexpr const char* kSecondDiffuseId = "TEX_DOOD_Lava2RepeatDiffuse";
constexpr const char* kObjectName = "LavaEffect";

constexpr const char* kOutputs[3] = {"out_Color0", "out_Color1", "out_Color2"};

constexpr unsigned kDiffuseUnit = 0;
constexpr unsigned kGlowUnit = 1;
constexpr unsigned kNormalUnit = 2;
constexpr unsigned kSecondDiffuseUnit = 3;

}  // namespace

Lava::Lava() : RenderPass("Lava", 2) {}

void Lava::Initialise() {
  RenderPass::Initialise();
  LoadShaders();
  LoadResources();
}

void Lava::LoadResources() {
  // It returns once a material exists, so a second Initialise takes no further use counts.
  if (!mGraphicsManager || mMaterial) return;
  mMesh = mGraphicsManager->GetMesh(kMeshId, true);
  if (mMesh && mMesh->mTangentVertexArray == 0) mMesh->CreateTangentVertexArray();
  const auto load = [this](const char* id) {
    TextureDesc desc;
    desc.mGenerateMipmaps = true;
    return mGraphicsManager->GetTexture(id, desc);
  };
  // Indexed by Material slot, so any slot not filled here stays null; the second diffuse goes
  // outside the material.
  Texture* textures[4] = {};
  textures[Material::kDiffuse] = load(kDiffuseId);
  textures[Material::kNormal] = load(kNormalId);
  textures[Material::kGlow] = load(kGlowId);
  mSecondDiffuse = load(kSecondDiffuseId);
  mMaterial = mGraphicsManager->GetMaterial(textures, true, false);
}

void Lava::Shutdown() {
  if (mMaterial) {
    for (Texture* texture : mMaterial->mTextures) LowerUseCount(texture);
    LowerUseCount(mMaterial);
  }
  // The second diffuse and the mesh were counted too: give them back, or
  // they stay cached for good.
  LowerUseCount(mSecondDiffuse);
  LowerUseCount(mMesh);
  // Nulling mMaterial lets a later Initialise load everything again, since LoadResources returns
  // only while it is set.
  mMaterial = nullptr;
  mSecondDiffuse = nullptr;
  mMesh = nullptr;
}

// The three outputs go to the three G-buffer targets, as the models' do:
// they are bound before the program links.
void Lava::LoadShaders() {
  if (!mGraphicsManager) return;
  mProgram = mGraphicsManager->GetProgram("Lava", nullptr, nullptr);
  if (!mProgram) return;
  mProgram->AttachShader(mGraphicsManager->GetShader("SHD_VERT_Lava", 0));
  mProgram->AttachShader(mGraphicsManager->GetShader("SHD_FRAG_Lava", 1));
  // Output i goes to colour attachment i, for example out_Color2 to attachment 2.
  for (GLuint output = 0; output < 3; ++output)
    glBindFragDataLocation(mProgram->mProgram, output, kOutputs[output]);
  mProgram->Link();
  for (const char* uniform : {"uDiffuse", "uDiffuse2", "uTimer", "uGlowMap", "uNormMap", "uSpecular", "uMVP",
                              "uModelView", "uFarPlane", "uGlowBrightness", "uHeightMultiplier", "uTextureMatrix0",
                              "uTextureMatrix1"})
    mProgram->AddParam(uniform);
}

void Lava::Advance(float seconds) {
  // Subtracting 2π once keeps the phase below 2π for steps under 2π: 6.2 plus 0.1 becomes about
  // 0.017.
  mPhase += sPhaseSpeed * seconds;
  if (mPhase > sTwoPi) mPhase -= sTwoPi;
  mScrollOffset.x += sScrollRate.x * seconds;
  // Each offset wraps past 1: 0.99 plus 0.025 after one second gives 0.015.
  if (mScrollOffset.x > 1.0f) mScrollOffset.x -= 1.0f;
  mScrollOffset.y += sScrollRate.y * seconds;
  if (mScrollOffset.y > 1.0f) mScrollOffset.y -= 1.0f;
  // Ranges over 0.09 to 0.11; at a phase of π/2 it is 0.11.
  mGlowBrightness = std::sin(mPhase) * sGlowAmplitude + sGlowBase;
  // The timer is never wrapped; it reaches the shader as uTimer.
  mTimer += seconds;
}

void Lava::BindTextures() {
  // These dereferences rely on Draw's requirement check having confirmed the material, its
  // textures and the second diffuse.
  BindSampler(*mProgram, *mMaterial->mTextures[Material::kDiffuse], kDiffuseUnit, "uDiffuse");
  BindSampler(*mProgram, *mMaterial->mTextures[Material::kGlow], kGlowUnit, "uGlowMap");
  BindSampler(*mProgram, *mMaterial->mTextures[Material::kNormal], kNormalUnit, "uNormMap");
  BindSampler(*mProgram, *mSecondDiffuse, kSecondDiffuseUnit, "uDiffuse2");
}

void Lava::Draw(const mrl::GameTime& gameTime) {
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  if (!camera || !GetFrameBuffer("GBuffer_FBO")) return;
  // Hashed once: the name never changes.
  static const mrl::Hash kObjectHash(kObjectName);
  mrl::Object* lava = mrl::ObjectManager::Instance().Get(kObjectHash);
  if (!lava) return;
  OC::Transform* transform = lava->GetComponents().Get<OC::Transform>();
  const Texture* none = nullptr;
  // With no material this yields null, so the requirement reports the texture as missing instead
  // of dereferencing a null material.
  const auto slot = [this, none](Material::Slot which) { return mMaterial ? mMaterial->mTextures[which] : none; };
  if (!mRequirements.Met({PassRequirements::Program(mProgram, "Lava"),
                          {"mesh", kMeshId, "is missing", mMesh != nullptr},
                          {"material", "Lava", "is missing", mMaterial != nullptr},
                          PassRequirements::Target(slot(Material::kDiffuse), kDiffuseId),
                          PassRequirements::Target(slot(Material::kNormal), kNormalId),
                          PassRequirements::Target(slot(Material::kGlow), kGlowId),
                          PassRequirements::Target(mSecondDiffuse, kSecondDiffuseId),
                          {"Transform of the object", kObjectName, "is missing", transform != nullptr}}))
    return;

  const mrl::Matrix4 viewProjection = camera->GetViewProjectionMatrix();
  // Runs only after every check has passed; the elapsed seconds are narrowed to float.
  Advance(static_cast<float>(gameTime.GetElapsedSeconds()));

  glUseProgram(mProgram->mProgram);
  const mrl::Matrix4& world = transform->GetWorldMatrix();
  const mrl::Matrix4 modelViewProjection = viewProjection.Concatenate(world);
  // The view is refreshed before mView is read for the model-view matrix.
  camera->UpdateViewMatrix();
  const mrl::Matrix4 modelView = camera->mView.Concatenate(world);
  mProgram->SetParam("uMVP", &modelViewProjection);
  mProgram->SetParam("uModelView", &modelView);
  mProgram->SetParam("uFarPlane", camera->mCurFarPlane);
  mProgram->SetParam("uTimer", mTimer);
  mProgram->SetParam("uGlowBrightness", mGlowBrightness);
  mProgram->SetParam("uHeightMultiplier", sHeightMultiplier);
  // Both layers share the scale of 25. Only the second layer moves, by mScrollOffset, which starts
  // at (0.5, 0.5).
  mProgram->SetParam("uTextureMatrix0", ScaleOffsetTextureMatrix(sTextureScale, sTextureOffset));
  mProgram->SetParam("uTextureMatrix1", ScaleOffsetTextureMatrix(sTextureScale, mScrollOffset));
  BindTextures();
  mMesh->Draw(true);
  // Only the program is unbound here; the textures stay bound on units 0 to 3.
  glUseProgram(0);
}

}  // namespace tvk
