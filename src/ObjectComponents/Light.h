#pragma once
#include <memory>
#include <vector>

#include "Core/Cache.h"
#include "Math/BoundingBox.h"
#include "Math/Frustum.h"
#include "ObjectComponents/MemberComponent.h"
#include "mrl/Colour.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"
#include "vlm/util/XMLObjectComponent.h"

namespace mrl {
class GameTime;
}

namespace tvk {
class Texture;
}

namespace tvk::OC {

class Model;
class Transform;

// Makes its object a light of the deferred renderer. Its type decides the
// kind: a point light (1) lit as a sphere; a spot light (3), a cone with an
// optional 1024 x 1024 shadow map; an NPC light (4), a cone carried by a
// character that always has a 256 x 256 shadow map and may list extra shadow
// casters. It joins the scene manager's list of its type when it
// initialises; the scene then places its frustum and tests its visibility
// every frame, and the light pass reads its members and matrices.
//
// The light needs its object's Transform: without one it logs that at
// level 8 when it initialises and stays out of the scene. It keeps pointers
// to its Transform and Model and lets go of them when either leaves the
// object.
//
// The world matrix is the Transform's after the "Offset" translation,
// rebuilt at most once a frame. The intensity flickers through cosine
// noise ("NoiseCalcs" octaves, "Persistence") between Intensity −
// IntensityFlux and Intensity + IntensityFlux.
class Light final : public WithComponentFile<vlm::XMLObjectComponent>, public Cache {
 public:
  enum LightType : int { kPointLight = 1, kSpotLight = 3, kNPCLight = 4 };
  static constexpr mrl::Uint32 kSpotShadowMapSize = 1024;
  static constexpr mrl::Uint32 kNPCShadowMapSize = 256;
  static constexpr float kNearPlane = 0.001f;
  // The ranges the cone and the flicker keep, whatever a file or script
  // asks: a half angle below a quarter turn (the cone's radius grows
  // without bound towards 90°), a far plane beyond the near one, and at
  // most 16 octaves of noise (the position x * 2^15 stays in the int range
  // for about the first 18 hours of play).
  static constexpr float kMaxOuterAngle = 89.0f;
  static constexpr float kMinFarPlane = 2.0f * kNearPlane;
  static constexpr int kMaxNoiseCalcs = 16;

  explicit Light(mrl::Object& owner);
  ~Light() override;

  // Finds Transform and Model, seeds the flicker, joins the scene and
  // builds frustum, projection and shadow map as the type asks.
  void Initialise() override;
  // Deletes the shadow maps and leaves the scene and the destroy event.
  void Shutdown() override;
  // Drops the pointer to a Transform or Model that left the object; without
  // its Transform the light leaves the scene.
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;

  // The five common members, then those of the type ("Type" is kept in an
  // element named "LightType").
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  void Invalidate() override { mWorldValid = false; }

  const mrl::Matrix4& GetWorldMatrix();
  mrl::Vector3<float> GetWorldPosition();
  // Looking along mDir from the world position (for the shadow map).
  mrl::Matrix4 GetViewMatrix();
  // Places the cone's frustum at the light along mDir and rebuilds the box.
  void UpdateFrustum();
  // The world box of the placed frustum's corners.
  void UpdateBoundingBox();
  // Visibility against the camera frustum, the flicker of this frame and
  // whether the light's volume reaches through the camera's near plane.
  void UpdateVisibility(const Frustum& camera, const mrl::GameTime& gameTime);
  // Whether the light reaches the box: a sphere-box test for a point light,
  // the frustum's box test for the cones.
  bool IntersectsBox(const BoundingBox& box);
  // The model matrix of the light volume the passes draw (sphere or cone).
  mrl::Matrix4 GetVolumeMatrix();

  // Sets mCastShadow; switching it on makes the shadow map a cone light
  // lacks. A point light logs that it has no shadows.
  void SetShadowCast(bool castShadow);
  float GetFarPlane() const { return mFarPlane; }
  float GetInnerAngle() const { return mInnerAngle; }
  float GetOuterAngle() const { return mOuterAngle; }
  // Clamped to kMinFarPlane and more (NaN gives kMinFarPlane).
  void SetFarPlane(float farPlane);
  // Clamped to 0 to kMaxOuterAngle (NaN gives 0).
  void SetOuterAngle(float outerAngle);
  void SetInnerAngle(float innerAngle);
  void SetRadius(float radius);
  // Normalised first.
  void SetDirection(const mrl::Vector3<float>& direction);
  // An extra shadow caster of an NPC light (duplicates are kept).
  void RegisterModelShadow(Model* model);
  // Drops every registered entry of the model (it is shutting down).
  void ForgetShadowModel(const Model* model);
  // Drops every registered model of the object.
  void OnObjectDestroyed(mrl::Object* object);

  bool IsCone() const { return mLightType == kSpotLight || mLightType == kNPCLight; }
  // The cone frustum's perspective: near 0.001, the far plane, twice the
  // outer angle, aspect 1 (the frustum is placed by UpdateFrustum).
  void SetConePerspective();

  bool IsInScene() const { return mInScene; }
  // The first shadow map, or null when the light has none.
  Texture* GetShadowMap() const { return mShadowMaps.empty() ? nullptr : mShadowMaps.front().get(); }
  // Cast shadows and has the map to render them into.
  bool HasShadowMap() const { return mCastShadow && GetShadowMap(); }

  // XML members.
  int mLightType = kSpotLight;
  bool mOn = true;
  bool mOverrideMap = false;
  bool mStatic = false;
  mrl::Vector3<float> mOffset{0.0f, 0.0f, 0.0f};
  float mIntensity = 1.0f;
  float mIntensityFlux = 0.0f;
  float mPersistence = 0.0f;
  int mNoiseCalcs = 0;
  float mSphereRadius = 2.0f;
  float mOuterAngle = 45.0f;
  float mFarPlane = 10.0f;
  mrl::Vector3<float> mDir{0.0f, -1.0f, 0.0f};
  float mInnerAngle = 30.0f;
  float mFalloff = 0.8f;
  mrl::Vector3<float> mAtten{0.0f, 0.0f, 0.0f};
  bool mCastShadow = false;
  bool mHurtPlayer = true;
  mrl::Colour mDiffuse{1.0f};
  float mSpecular = 25.0f;

  // Run-time state the scene and the passes read.
  bool mVisible = true;
  // Set by the light pass once it rendered a static light's map; cleared
  // when a new map is made.
  bool mShadowMapRendered = false;
  // The volume reaches through the camera's near plane: the light pass
  // marks it from inside.
  bool mNearPlaneCrossed = false;
  float mFluxSeed = 0.0f;
  float mCurrentIntensity = 1.0f;
  mrl::Matrix4 mProjection;
  // The light's rotation (the look-at world matrix without its position).
  mrl::Matrix4 mLookAt;
  BoundingBox mBoundingBox{};
  Frustum mFrustum;
  float mFrustumDepth = 1.0f;
  float mConeRadius = 1.0f;
  std::vector<std::unique_ptr<Texture>> mShadowMaps;
  std::vector<Model*> mShadowModels;
  mrl::Matrix4 mWorld = mrl::Matrix4::IDENTITY;
  bool mWorldValid = false;
  Transform* mTransform = nullptr;
  Model* mModel = nullptr;

 private:
  void BuildPointProjection(float farPlane);
  // Also sets mFrustumDepth and mConeRadius.
  void BuildConeProjection();
  void CreateShadowMap();
  void UpdateIntensity(const mrl::GameTime& gameTime);
  bool CrossesNearPlane(const Frustum::Plane& plane);
  bool PointIntersectsBox(const BoundingBox& box);
  void JoinScene();
  void LeaveScene();
  void HookObjectDestroy(bool hook);
  void WriteMembers(vlm::xml::Element& element) const;
  void ReadMembers(const vlm::xml::Element& element);
  // Brings the members read from a file into their ranges, one line for
  // each member that was out.
  void KeepReadMembersInRange(const vlm::xml::Element& element);

  bool mInScene = false;
  bool mHookedDestroy = false;
};

}  // namespace tvk::OC
