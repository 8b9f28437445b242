/*
 * Keeps the lists of the scene's visual components and, once per frame while a camera is active,
 * culls them for that camera so that the render passes can draw the result. Draw refreshes the
 * camera's view and frustum, updates light visibility, turns billboards, culls heat hazes and
 * projectors, then refills the render buckets from the quad tree (static models) and from
 * per-model tests (the rest), marks the bucketed models in view and updates luminance values.
 * Update runs the animation movers and controllers, which read each model's mInView from the last
 * cull. The tree is built after level loads and checkpoint restores, and destroyed on unload and
 * when a checkpoint restore begins.
 */
#include "Graphics/SceneManager.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/HeatHazeVolume.h"
#include "Graphics/LuminanceReader.h"
#include "Math/Frustum.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/AnimationMover.h"
#include "ObjectComponents/Billboard.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Luminance.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/ProjectiveTexture.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"

namespace tvk {

namespace {

// The first equal pointer gets the last element; absent ones change nothing.
template <class T>
void RemoveSwapped(std::vector<T*>& list, const T* item) {
  // Example: removing A from [A, B, C] gives [C, B]; removing the last element just pops it.
  // Removal costs constant time after the search, and order is not kept.
  const auto found = std::find(list.begin(), list.end(), item);
  if (found == list.end()) return;
  *found = list.back();
  list.pop_back();
}

}  // namespace

// 0x7ffffff8 is one below RenderPassManager's 0x7ffffff9; its passes read the buckets that this
// draw fills.
SceneManager::SceneManager(mrl::Game& game) : mrl::DrawableGameComponent(game), mRenderBuckets(true) {
  mDrawOrder = 0x7ffffff8;
  mRenderBuckets.Reserve(kReservedBuckets);
}

SceneManager::~SceneManager() = default;

void SceneManager::Initialise() {
  MRL_LOG(mrl::LOG_INFO) << "Initialized.";
  // Shutdown removes each hook in the reverse of this order; a service that is missing is skipped
  // in both places.
  if (auto* window = mrl::Services::Get<vlm::GameWindow>())
    window->OnResolutionApplied.Add<SceneManager, &SceneManager::OnResolutionApplied>(this);
  if (auto* levels = mrl::Services::Get<LevelManager>()) {
    levels->OnLevelLoad.Add<SceneManager, &SceneManager::OnLevelLoad>(this);
    levels->OnLevelUnload.Add<SceneManager, &SceneManager::OnLevelUnload>(this);
  }
  if (auto* checkpoints = mrl::Services::Get<CheckpointSystem>()) {
    checkpoints->OnCheckpointBeginLoad.Add<SceneManager, &SceneManager::OnCheckpointBeginLoad>(this);
    checkpoints->OnCheckpointLoad.Add<SceneManager, &SceneManager::OnCheckpointLoad>(this);
  }
}

void SceneManager::Shutdown() {
  // The tree goes first, then the hooks in the reverse of Initialise, then the lists.
  mQuadTree.Destroy();
  if (auto* checkpoints = mrl::Services::Get<CheckpointSystem>()) {
    checkpoints->OnCheckpointLoad.Remove<SceneManager, &SceneManager::OnCheckpointLoad>(this);
    checkpoints->OnCheckpointBeginLoad.Remove<SceneManager, &SceneManager::OnCheckpointBeginLoad>(this);
  }
  if (auto* levels = mrl::Services::Get<LevelManager>()) {
    levels->OnLevelUnload.Remove<SceneManager, &SceneManager::OnLevelUnload>(this);
    levels->OnLevelLoad.Remove<SceneManager, &SceneManager::OnLevelLoad>(this);
  }
  if (auto* window = mrl::Services::Get<vlm::GameWindow>())
    window->OnResolutionApplied.Remove<SceneManager, &SceneManager::OnResolutionApplied>(this);
  mTranslucentModels.clear();
  mRenderBuckets.RemoveAll();
  mModels.clear();
  mPointLights.clear();
  mSpotLights.clear();
  MRL_LOG(mrl::LOG_INFO) << "Shutdown.";
}

// The animation movers and controllers are advanced here, while a camera is
// active, once those components are part of the game.
void SceneManager::Update(const mrl::GameTime& gameTime) {
  if (!mActiveCamera) return;
  // Movers only queue actions; the index loop stands a mover list that
  // shrinks under it all the same.
  for (size_t index = 0; index < mAnimationMovers.size(); ++index) {
    // The size is read again on each pass, so a mover list that shrinks during the loop is never
    // read past its end.
    OC::AnimationMover* mover = mAnimationMovers[index];
    if (mover->mEnabled) mover->UpdateAnimation();
  }
  if (!mRunAnimations) return;
  // Animation events run scripts, which may destroy models (the list then
  // changes): walk a copy, inside one event walk so that every model of it
  // stays valid memory, and pass over models that lost their controller.
  mrl::ObjectManager::EventWalkScope walk;
  // Only cleared, never freed, so the vector's capacity is reused from frame to frame.
  mAnimatedModels.clear();
  for (OC::Model* model : mModels)
    if (model->mAnimationController) mAnimatedModels.push_back(model);
  // The controller is read again for each model, because an earlier controller's events may have
  // removed this one; mInView comes from the last cull.
  for (OC::Model* model : mAnimatedModels)
    if (OC::AnimationController* controller = model->mAnimationController)
      controller->UpdateAnimation(gameTime, model->mInView);
}

void SceneManager::Draw(const mrl::GameTime& gameTime) {
  if (!mActiveCamera) return;
  // Luminances follow the cull, so the lights they read have been through this frame's
  // UpdateVisibility.
  Cull(gameTime);
  UpdateLuminances();
}

// A component whose Model left the object keeps the value it had.
void SceneManager::UpdateLuminances() {
  const LuminanceReader* reader = mrl::Services::Get<LuminanceReader>();
  for (OC::Luminance* luminance : mLuminances) {
    OC::Model* model = luminance->GetModel();
    if (!model) continue;
    const BoundingBox box = model->GetWorldBoundingBox();
    // True means a dynamic light decided the value, and the luminance map is not sampled.
    if (luminance->UpdateFromDynamicLights(*this, box)) continue;
    // Without a LuminanceReader service, the map sample blended in is 0.
    luminance->BlendMapSample(reader ? reader->Sample(box.mMin, box.mMax) : 0.0f);
  }
}

void SceneManager::Cull(const mrl::GameTime& gameTime) {
  OC::Type_Camera& camera = *mActiveCamera;
  // The view matrix comes first, then the frustum from the camera's world matrix, before any test
  // uses either.
  camera.UpdateViewMatrix();
  camera.mFrustum.Update(camera.mWorld);
  const Frustum& frustum = camera.mFrustum;
  CullLights(frustum, gameTime);
  CullSceneEffects(frustum);
  CullModels(frustum, camera.mView);
  // Must follow CullModels, which cleared every mInView; only the models that reached a bucket get
  // the flag back.
  MarkModelsInView();
}

void SceneManager::CullLights(const Frustum& frustum, const mrl::GameTime& gameTime) {
  for (OC::Light* light : mPointLights) light->UpdateVisibility(frustum, gameTime);
  for (const auto* cones : {&mSpotLights, &mNPCLights}) {
    for (OC::Light* light : *cones) {
      // Spot and NPC lights place their own frustum before their visibility test; point lights
      // have none to place.
      light->UpdateFrustum();
      light->UpdateVisibility(frustum, gameTime);
    }
  }
}

void SceneManager::CullSceneEffects(const Frustum& frustum) {
  TurnBillboards(mActiveCamera->mWorld);
  CullHeatHazes(frustum);
  for (OC::ProjectiveTexture* projector : mProjectiveTextures) projector->UpdateVisibility(frustum);
}

void SceneManager::TurnBillboards(const mrl::Matrix4& cameraWorld) {
  for (OC::Billboard* billboard : mBillboards) billboard->FaceCamera(cameraWorld);
}

// The test box is the Transform's, unturned, whichever box the pass draws.
// A volume without a Transform is out of view.
void SceneManager::CullHeatHazes(const Frustum& frustum) {
  for (HeatHazeVolume* volume : mHeatHazes) {
    const OC::Transform* transform = volume->mTransform;
    if (!transform) {
      volume->mInView = false;
      continue;
    }
    // Example: position (0, 0, 0) and scale (2, 4, 2) give the corners (1, 2, 1) and (-1, -2, -1).
    // The Transform's rotation is ignored.
    const mrl::Vector3f half = transform->mScale * 0.5f;
    volume->mInView = frustum.IntersectsBox(BoundingBox{transform->mPosition + half, transform->mPosition - half});
  }
}

void SceneManager::CollectModels(const Frustum& frustum, std::vector<OC::Model*>& models) const {
  // Null when the tree is switched off or not built; every model is then tested on its own in the
  // loop below.
  const QuadTree::Node* root = mUseQuadTree ? mQuadTree.GetRoot() : nullptr;
  const auto meets = [&frustum](OC::Model* model) {
    return model->mVisible && frustum.IntersectsBox(model->GetWorldBoundingBox());
  };
  // Only the entries from here on are sorted, merged and filtered; whatever the caller already had
  // in the vector is left as it was.
  const size_t first = models.size();
  std::vector<const QuadTree::Node*> nodes;
  if (root) nodes.push_back(root);
  while (!nodes.empty()) {
    const QuadTree::Node* node = nodes.back();
    nodes.pop_back();
    // A node that misses the frustum prunes its whole subtree, because its children are never
    // pushed.
    if (!frustum.IntersectsBox(node->mBox)) continue;
    models.insert(models.end(), node->mModels.begin(), node->mModels.end());
    for (const auto& child : node->mChildren)
      if (child) nodes.push_back(child.get());
  }
  // A model held by several nodes is met once per node: keep one, then test.
  std::sort(models.begin() + static_cast<std::ptrdiff_t>(first), models.end());
  // Example: the nodes yield [M2, M1, M2]; sorting by pointer gives [M1, M2, M2] and unique leaves
  // [M1, M2]. The tree's part of the result is therefore in pointer order, not depth order.
  models.erase(std::unique(models.begin() + static_cast<std::ptrdiff_t>(first), models.end()), models.end());
  models.erase(std::remove_if(models.begin() + static_cast<std::ptrdiff_t>(first), models.end(),
                              [&meets](OC::Model* model) { return !meets(model); }),
               models.end());
  for (OC::Model* model : mModels) {
    // With a tree the static models came through it; a static model made
    // after the last build waits for the next, as in the camera's cull.
    if (root && !model->mIsDynamic) continue;
    if (meets(model)) models.push_back(model);
  }
}

void SceneManager::ForgetShadowModel(const OC::Model* model) {
  // Each light kind's list, the NPC lights included.
  for (const auto* lights : {&mPointLights, &mSpotLights, &mNPCLights})
    for (OC::Light* light : *lights) light->ForgetShadowModel(model);
}

void SceneManager::CullModels(const Frustum& frustum, const mrl::Matrix4& view) {
  for (OC::Model* model : mModels) {
    // Both flags are reset for every model, visible or not, before any bucket is filled.
    model->mInView = false;
    model->mVisitedThisFrame = false;
  }
  mRenderBuckets.RemoveAll();
  // The tree adds its static models to the buckets first; the loop below adds only dynamic ones,
  // or every visible model when the tree is off.
  if (mUseQuadTree) mQuadTree.Cull(frustum, view, mRenderBuckets);
  for (OC::Model* model : mModels) {
    if (!model->mVisible || (mUseQuadTree && !model->mIsDynamic)) continue;
    float depth = 0.0f;
    // The model goes into the buckets with depth, the view-space z of its origin.
    if (!IsCulled(*model, frustum, view, &depth)) mRenderBuckets.Add(depth, model);
  }
}

void SceneManager::MarkModelsInView() {
  mRenderBuckets.Begin();
  while (OC::Model* model = mRenderBuckets.Next()) model->mInView = true;
}

bool SceneManager::IsCulled(OC::Model& model, const Frustum& frustum, const mrl::Matrix4& view, float* depth) {
  if (!frustum.IntersectsBox(model.GetWorldBoundingBox())) return true;
  // A null depth pointer skips the view-depth work and only answers the frustum test.
  if (depth) *depth = RenderBucketMap::ViewDepth(view, model.GetWorldMatrix());
  return false;
}

void SceneManager::SetActiveCamera(OC::Type_Camera* camera) {
  mActiveCamera = camera;
  // Fired before the projection loads, and also for a null camera, which then loads nothing.
  OnActiveCameraChanged.Fire(camera);
  if (!camera) return;
  if (const GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>()) LoadProjection(graphics->GetAspectRatio());
}

void SceneManager::LoadProjection(float aspectRatio) {
  auto* graphics = mrl::Services::Get<GraphicsManager>();
  if (!graphics || !mActiveCamera) return;
  // Going through the graphics manager keeps its cached matrix mode correct; the next two calls
  // then act on GL's projection matrix.
  graphics->SetMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(mActiveCamera->mCurFOV, aspectRatio, mActiveCamera->mCurNearPlane, mActiveCamera->mCurFarPlane);
}

void SceneManager::OnResolutionApplied(mrl::Uint32, mrl::Uint32, mrl::Uint32, mrl::Uint32, mrl::Uint16,
                                       float aspectRatio) {
  if (!mActiveCamera) return;
  // The camera's own projection matrix is updated first, then GL's with the new aspect ratio.
  mActiveCamera->UpdateProjectionMatrix();
  LoadProjection(aspectRatio);
}

void SceneManager::RemoveModel(OC::Model* model) {
  // Each structure that may hold the model is cleared of it, including every light's list of
  // shadow casters; a step that finds no model changes nothing.
  RemoveSwapped(mModels, model);
  ForgetShadowModel(model);
  mRenderBuckets.Remove(model);
  mQuadTree.Remove(model);
  RemoveTranslucentModel(model);
}

void SceneManager::UpdateTranslucentModel(OC::Model* model) {
  if (!model) return;
  // Example: alpha 0.5 adds the model once, a later 0.3 changes nothing, and 1.0 removes it.
  if (model->mAlpha >= 1.0f) return RemoveTranslucentModel(model);
  if (std::find(mTranslucentModels.begin(), mTranslucentModels.end(), model) == mTranslucentModels.end())
    mTranslucentModels.push_back(model);
}

void SceneManager::RemoveTranslucentModel(OC::Model* model) {
  const auto found = std::find(mTranslucentModels.begin(), mTranslucentModels.end(), model);
  if (found != mTranslucentModels.end()) mTranslucentModels.erase(found);
}

std::vector<OC::Light*>* SceneManager::LightList(mrl::Uint32 lightType) {
  // Type numbers 1, 3 and 4 only; any other number, 2 included, logs a warning and returns null,
  // which AddLight and RemoveLight then ignore.
  switch (lightType) {
    case kPointLight:
      return &mPointLights;
    case kSpotLight:
      return &mSpotLights;
    case kNPCLight:
      return &mNPCLights;
    default:
      MRL_LOG(mrl::LOG_WARNING) << "Unrecognized light type.";
      return nullptr;
  }
}

void SceneManager::AddLight(OC::Light* light, mrl::Uint32 lightType) {
  // There is no check for duplicates: adding a light twice lists it twice, and each RemoveLight
  // takes away one copy.
  if (auto* list = LightList(lightType)) list->push_back(light);
}

void SceneManager::RemoveLight(OC::Light* light, mrl::Uint32 lightType) {
  if (auto* list = LightList(lightType)) RemoveSwapped(*list, light);
}

void SceneManager::RemoveBillboard(OC::Billboard* billboard) { RemoveSwapped(mBillboards, billboard); }

void SceneManager::RemoveHeatHaze(HeatHazeVolume* heatHaze) { RemoveSwapped(mHeatHazes, heatHaze); }

void SceneManager::RemoveProjectiveTexture(OC::ProjectiveTexture* texture) {
  RemoveSwapped(mProjectiveTextures, texture);
}

void SceneManager::RemoveLuminance(OC::Luminance* luminance) { RemoveSwapped(mLuminances, luminance); }

void SceneManager::RemoveAnimationMover(OC::AnimationMover* mover) { RemoveSwapped(mAnimationMovers, mover); }

void SceneManager::BuildQuadTree() {
  std::vector<OC::Model*> staticModels;
  staticModels.reserve(mModels.size());
  // Dynamic models stay out of the tree; CullModels tests them one by one each frame.
  for (OC::Model* model : mModels)
    if (!model->mIsDynamic) staticModels.push_back(model);
  mQuadTree.Build(staticModels);
}

void SceneManager::OnLevelLoad(const char*) {
  // Matrices are updated first, so the tree is built only after every model's matrices are
  // current.
  for (OC::Model* model : mModels) model->UpdateMatrices();
  BuildQuadTree();
  if (auto* graphics = mrl::Services::Get<GraphicsManager>()) graphics->UnloadUnusedResources();
  if (auto* luminanceReader = mrl::Services::Get<LuminanceReader>()) luminanceReader->Load();
}

void SceneManager::OnLevelUnload() { mQuadTree.Destroy(); }

// The tree is dropped while a checkpoint restores, and OnCheckpointLoad rebuilds it from the
// restored models.
void SceneManager::OnCheckpointBeginLoad(const char*, mrl::Uint32) { mQuadTree.Destroy(); }

void SceneManager::OnCheckpointLoad(const char*, mrl::Uint32) { BuildQuadTree(); }

}  // namespace tvk
