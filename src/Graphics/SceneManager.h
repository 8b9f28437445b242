#pragma once
#include <list>
#include <vector>

#include "Graphics/QuadTree.h"
#include "Graphics/RenderBucketMap.h"
#include "mrl/Delegate.h"
#include "mrl/DrawableGameComponent.h"
#include "mrl/Types.h"

namespace tvk {

class Frustum;
struct HeatHazeVolume;

namespace OC {
class AnimationMover;
class Billboard;
class Light;
class Luminance;
class Model;
class ProjectiveTexture;
class Type_Camera;
}  // namespace OC

// The scene: what it holds and what the active camera sees. Visual
// components join its lists as they initialise and leave them as they shut
// down; it owns none of them. Once a frame, in its draw (after the graphics
// manager has cleared the frame, before the render passes draw), it culls
// the scene for the active camera and sorts the visible models into the
// render buckets that the passes walk. Static models are culled through a
// quad tree built after each level load and checkpoint restore; dynamic ones
// one by one. Without an active camera nothing is culled, animated or drawn.
//
// The lists allow duplicates; removal takes the first equal pointer and puts
// the last element in its place (order is not kept); removing an absent
// component changes nothing.
class SceneManager : public mrl::DrawableGameComponent {
 public:
  // The light kinds, by the light component's type number.
  enum LightType : mrl::Uint32 { kPointLight = 1, kSpotLight = 3, kNPCLight = 4 };

  explicit SceneManager(mrl::Game& game);
  ~SceneManager() override;

  // Hooks the window's resolution event and the level and checkpoint events.
  void Initialise() override;
  // Destroys the tree, unhooks, and empties the translucent list, the
  // buckets, the models and the point and spot lights (the other lists are
  // left to their components).
  void Shutdown() override;
  // While a camera is active: lets the enabled animation movers choose, then
  // (while mRunAnimations is set) advances every model's animation
  // controller, posing only the models in view.
  void Update(const mrl::GameTime& gameTime) override;
  // Culls the scene, while a camera is active.
  void Draw(const mrl::GameTime& gameTime) override;

  // Fired with the new active camera (null included) by SetActiveCamera.
  DelegateList<OC::Type_Camera*> OnActiveCameraChanged;

  // The camera the frame is culled and drawn for; null means none. A camera
  // also loads its projection into GL's projection matrix (through the
  // graphics manager's state cache, when there is a graphics manager).
  void SetActiveCamera(OC::Type_Camera* camera);
  OC::Type_Camera* GetActiveCamera() const { return mActiveCamera; }

  // Models join mModels directly, then UpdateTranslucentModel.
  // Leaves the model list, the buckets, the quad tree and the translucent list.
  void RemoveModel(OC::Model* model);
  // Alpha below 1: joins the translucent list unless there; else leaves it.
  void UpdateTranslucentModel(OC::Model* model);
  void RemoveTranslucentModel(OC::Model* model);

  // Into or out of the list of the light's type; another type is refused
  // with a level-4 line ("Unrecognized light type.").
  void AddLight(OC::Light* light, mrl::Uint32 lightType);
  void RemoveLight(OC::Light* light, mrl::Uint32 lightType);
  void RemoveBillboard(OC::Billboard* billboard);
  void RemoveHeatHaze(HeatHazeVolume* heatHaze);
  void RemoveProjectiveTexture(OC::ProjectiveTexture* texture);
  void RemoveLuminance(OC::Luminance* luminance);
  void RemoveAnimationMover(OC::AnimationMover* mover);

  // Builds the tree from the models that are not dynamic, in list order,
  // replacing any tree.
  void BuildQuadTree();
  void DestroyQuadTree() { mQuadTree.Destroy(); }
  const QuadTree& GetQuadTree() const { return mQuadTree; }

  // The visible models whose world boxes meet the frustum, each once: the
  // static ones through the quad tree when it is built (and in use), the
  // rest one by one. The light pass finds its shadow casters with it.
  void CollectModels(const Frustum& frustum, std::vector<OC::Model*>& models) const;

  // Tests the model against the placed frustum; when it is not culled,
  // gives the z of its origin in view space (nearer is larger).
  static bool IsCulled(OC::Model& model, const Frustum& frustum, const mrl::Matrix4& view, float* depth);

  // While clear, skeletal animations are not advanced; the pause bit
  // ANIMATIONS writes it.
  bool mRunAnimations = true;
  // Culling tests the static models through the quad tree when set; when
  // clear, every model is tested on its own.
  bool mUseQuadTree = true;

  std::vector<OC::Model*> mModels;
  std::vector<OC::AnimationMover*> mAnimationMovers;
  std::vector<OC::Luminance*> mLuminances;
  std::vector<OC::Billboard*> mBillboards;
  // The heat-haze volumes the heat-haze pass draws (their component joins).
  std::vector<HeatHazeVolume*> mHeatHazes;
  std::vector<OC::Light*> mPointLights;
  std::vector<OC::Light*> mSpotLights;
  std::vector<OC::Light*> mNPCLights;
  std::vector<OC::ProjectiveTexture*> mProjectiveTextures;
  // Models whose alpha is below 1, in the order they became translucent.
  std::list<OC::Model*> mTranslucentModels;
  // The visible models of the frame.
  RenderBucketMap mRenderBuckets;

 private:
  static constexpr size_t kReservedBuckets = 32;

  void Cull(const mrl::GameTime& gameTime);
  // Point lights are tested against the camera; spot and NPC lights are
  // placed first. Then each light's flicker of the frame.
  void CullLights(const Frustum& frustum, const mrl::GameTime& gameTime);
  // A model that shuts down leaves every light's list of shadow casters.
  void ForgetShadowModel(const OC::Model* model);
  void CullModels(const Frustum& frustum, const mrl::Matrix4& view);
  void MarkModelsInView();
  // Each luminance component's light value: a dynamic light that reaches
  // its model decides it, else the luminance map sampled under the model.
  void UpdateLuminances();
  // The billboard, heat-haze and projective-texture steps of the cull,
  // which run after the lights' and before the models'.
  void CullSceneEffects(const Frustum& frustum);
  // Every billboard faces the camera.
  void TurnBillboards(const mrl::Matrix4& cameraWorld);
  // Every heat-haze volume's in-view flag from its Transform's box.
  void CullHeatHazes(const Frustum& frustum);
  void LoadProjection(float aspectRatio);
  std::vector<OC::Light*>* LightList(mrl::Uint32 lightType);

  void OnResolutionApplied(mrl::Uint32 width, mrl::Uint32 height, mrl::Uint32 windowWidth, mrl::Uint32 windowHeight,
                           mrl::Uint16 bitsPerPixel, float aspectRatio);
  void OnLevelLoad(const char* levelName);
  void OnLevelUnload();
  void OnCheckpointBeginLoad(const char* levelName, mrl::Uint32 slot);
  void OnCheckpointLoad(const char* levelName, mrl::Uint32 slot);

  OC::Type_Camera* mActiveCamera = nullptr;
  QuadTree mQuadTree;
  // The models the animation update walks this frame (kept for its storage).
  std::vector<OC::Model*> mAnimatedModels;
};

}  // namespace tvk
