/*
 * Implements a light of one of three kinds: point, spot and NPC cone. Initialise finds the
 * Transform and Model, seeds the flicker and joins the scene manager's light list. It then builds
 * the projection, and for cones also the frustum and its bounding box. The scene's cull calls
 * UpdateVisibility, which sets mVisible, the flickering intensity and whether the camera's near
 * plane is crossed. The world matrix is cached behind mWorldValid. In XML the type comes first and
 * decides which members follow, and read values are clamped with a warning.
 */
#include "ObjectComponents/Light.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "Graphics/SceneManager.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "Math/PerlinNoise.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Transform.h"
#include "mrl/GameTime.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Random.h"
#include "mrl/Services.h"
#include "vlm/Core/Platform/GLContext.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

void BindLightMembers(bind::Class<Light, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Var("on", &Light::mOn)
      .Var("intensity", &Light::mIntensity)
      .Var("intensityflux", &Light::mIntensityFlux)
      .Var("falloff", &Light::mFalloff)
      .Var("hurtplayer", &Light::mHurtPlayer)
      .Var("diff", &Light::mDiffuse)
      .Var("spec", &Light::mSpecular)
      .Var("atten", &Light::mAtten)
      .Var("offset", &Light::mOffset)
      .Func("getfarplane", &Light::GetFarPlane)
      .Func("setfarplane", &Light::SetFarPlane)
      .Func("getinnerangle", &Light::GetInnerAngle)
      .Func("setinnerangle", &Light::SetInnerAngle)
      .Func("getouterangle", &Light::GetOuterAngle)
      .Func("setouterangle", &Light::SetOuterAngle)
      .Func("setradius", &Light::SetRadius)
      .Func("setshadowcast", &Light::SetShadowCast)
      .Func("registermodelshadow", &Light::RegisterModelShadow);
}

const ComponentRegistrar<Light> sRegistrar;
const ComponentAccessorBinding<Light> sAccessors;
const ScriptClassBinding<Light> sScriptClass(&BindLightMembers);

// Scripts hear "UpdateLight" only while their object's light is on and was
// in view at the last cull.
bool IsLightOnAndInView(const mrl::Object& object) {
  const Light* light = object.GetComponents().Get<Light>();
  return light && light->mOn && light->mVisible;
}

// Ties the on-and-in-view test above to the UpdateLight script slot.
const ScriptExtension::InViewTestRegistrar sInViewTest(ScriptExtension::UpdateLightSlot, &IsLightOnAndInView);

constexpr const char* kTypeElement = "LightType";
constexpr double kDegreesToRadians = 0.01745329238474369;
// The band around a vertical axis in which the view matrix turns its up
// vector to X; the frustum's look-at uses the narrower 2^-11.
constexpr float kViewVerticalBand = 0.001f;
constexpr float kFrustumVerticalBand = 0.00048828125f;
// The light volumes are drawn a little larger than the light reaches, so
// their faceted surface never cuts into the lit region.
constexpr float kVolumeMargin = 0.2f;
// The seed lies in 0..1024 and is added to the game time, so lights sample the flicker noise at
// different points.
constexpr int kSeedRange = 1025;

const mrl::Vector3<float> kUp{0.0f, 1.0f, 0.0f};
const mrl::Vector3<float> kRight{1.0f, 0.0f, 0.0f};

// Up is Y unless the axis is (within the band) vertical, then X.
mrl::Vector3<float> UpFor(const mrl::Vector3<float>& axis, float band) {
  // For a unit axis this is |cos| - 1, in -1..0. For example, (0,-1,0) gives 0 and falls inside
  // the band, so X is used, while (1,0,0) gives -1 and uses Y. A look-at whose up vector is
  // parallel to its direction would have no defined sideways axis.
  const float offVertical = std::fabs(axis.Dot(kUp)) - 1.0f;
  return (offVertical > -band && offVertical < band) ? kRight : kUp;
}

// A negative or NaN angle becomes 0, because NaN > 0 is false; anything above kMaxOuterAngle
// becomes that maximum.
float ClampedOuterAngle(float angle) { return angle > 0.0f ? std::min(angle, Light::kMaxOuterAngle) : 0.0f; }
float ClampedFarPlane(float farPlane) {
  // A far plane at or below kMinFarPlane, or NaN, becomes kMinFarPlane; infinity becomes the
  // largest finite float.
  return farPlane > Light::kMinFarPlane ? std::min(farPlane, std::numeric_limits<float>::max()) : Light::kMinFarPlane;
}
int ClampedNoiseCalcs(int octaves) { return std::clamp(octaves, 0, Light::kMaxNoiseCalcs); }

// Twice the half angle in degrees, computed in double precision.
// A cone of no width lights nothing, but its projection and frustum must stay
// finite: they are made at least a hundredth of a degree wide.
float ConeFieldOfView(float outerAngle) {
  // For example, an outer angle of 30 gives 60 degrees, and 0 gives 0.01.
  return std::max(static_cast<float>(2.0 * static_cast<double>(outerAngle)), 0.01f);
}

// The members of each type after "Type", "On", "OverrideMap", "mStatic" and
// "Offset", in file order.
template <class L, class Visit>
void VisitCommonMembers(L& light, Visit visit) {
  visit("On", light.mOn);
  visit("OverrideMap", light.mOverrideMap);
  visit("mStatic", light.mStatic);
  visit("Offset", light.mOffset);
}

template <class L, class Visit>
void VisitFlickerMembers(L& light, Visit visit) {
  visit("Intensity", light.mIntensity);
  visit("IntensityFlux", light.mIntensityFlux);
  visit("Persistence", light.mPersistence);
  visit("NoiseCalcs", light.mNoiseCalcs);
}

template <class L, class Visit>
void VisitConeShape(L& light, Visit visit) {
  visit("mOuterAngle", light.mOuterAngle);
  visit("mFarPlane", light.mFarPlane);
  visit("mDir", light.mDir);
}

template <class L, class Visit>
void VisitColourMembers(L& light, Visit visit) {
  visit("HurtPlayer", light.mHurtPlayer);
  visit("Diffuse", light.mDiffuse);
  visit("Specular", light.mSpecular);
}

template <class L, class Visit>
void VisitLightMembers(L& light, Visit visit) {
  VisitCommonMembers(light, visit);
  // An unknown type reads and writes only the common members. NPC lights carry only the cone
  // shape, with no flicker or colour.
  switch (light.mLightType) {
    case Light::kPointLight:
      VisitFlickerMembers(light, visit);
      visit("mSphereRadius", light.mSphereRadius);
      VisitColourMembers(light, visit);
      break;
    case Light::kSpotLight:
      VisitFlickerMembers(light, visit);
      VisitConeShape(light, visit);
      visit("mInnerAngle", light.mInnerAngle);
      visit("Falloff", light.mFalloff);
      visit("Atten", light.mAtten);
      visit("mCastShadow", light.mCastShadow);
      VisitColourMembers(light, visit);
      break;
    case Light::kNPCLight:
      VisitConeShape(light, visit);
      break;
    default:
      break;
  }
}

}  // namespace

Light::Light(mrl::Object& owner) : WithComponentFile<vlm::XMLObjectComponent>(owner) {}

// Both calls do nothing when Shutdown already ran, because they check mInScene and mHookedDestroy.
Light::~Light() {
  LeaveScene();
  HookObjectDestroy(false);
}

void Light::Initialise() {
  mTransform = FindRequiredTransform(*this);
  mModel = mObject->GetComponents().Get<Model>();
  // The seed is drawn even when no Transform is found.
  mFluxSeed = static_cast<float>(mrl::Random::Next() % kSeedRange);
  // Without a Transform the light never joins the scene, gets no projection and makes no shadow
  // map.
  if (!mTransform) return;
  JoinScene();
  switch (mLightType) {
    case kPointLight:
      BuildPointProjection(mSphereRadius);
      break;
    case kNPCLight:
      // NPC lights always cast shadows, and they listen for destroyed objects so registered shadow
      // models of those objects are dropped. They then take the spot light's cone setup.
      HookObjectDestroy(true);
      mCastShadow = true;
      [[fallthrough]];
    case kSpotLight:
      // The perspective is set before the frustum is placed from it, and the projection is built
      // last.
      SetConePerspective();
      UpdateFrustum();
      BuildConeProjection();
      break;
    default:
      break;
  }
  // Makes the shadow map when casting is on and no map exists yet.
  SetShadowCast(mCastShadow);
}

void Light::Shutdown() {
  // Deleting the map here lets a later Initialise make a fresh one.
  mShadowMaps.clear();
  LeaveScene();
  HookObjectDestroy(false);
  mTransform = nullptr;
  mModel = nullptr;
}

void Light::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  // Losing the Transform takes the light out of the scene, since it can no longer be placed.
  // Losing the Model only clears the pointer.
  if (&removed == mModel) mModel = nullptr;
  if (&removed != mTransform) return;
  mTransform = nullptr;
  LeaveScene();
}

void Light::JoinScene() {
  SceneManager* scene = mrl::Services::Get<SceneManager>();
  if (!scene || mInScene) return;
  scene->AddLight(this, static_cast<mrl::Uint32>(mLightType));
  // Only point and cone lights count as joined, so only they are removed again by LeaveScene.
  mInScene = mLightType == kPointLight || IsCone();
}

void Light::LeaveScene() {
  // The flag is cleared first, so LeaveScene can be called repeatedly, for example from Shutdown
  // and then the destructor.
  if (!mInScene) return;
  mInScene = false;
  if (SceneManager* scene = mrl::Services::Get<SceneManager>())
    scene->RemoveLight(this, static_cast<mrl::Uint32>(mLightType));
}

void Light::HookObjectDestroy(bool hook) {
  // Nothing happens when the state already matches, so each Add is paired with exactly one Remove.
  if (hook == mHookedDestroy) return;
  mHookedDestroy = hook;
  auto& event = mrl::ObjectManager::Instance().OnObjectDestroy;
  if (hook)
    event.Add<Light, &Light::OnObjectDestroyed>(this);
  else
    event.Remove<Light, &Light::OnObjectDestroyed>(this);
}

void Light::SetConePerspective() { mFrustum.SetPerspective(kNearPlane, mFarPlane, ConeFieldOfView(mOuterAngle), 1.0f); }

void Light::BuildPointProjection(float farPlane) {
  // 1/tan(pi/4) is 1, a 90-degree field of view with aspect 1.
  const float f = static_cast<float>(1.0 / std::tan(0.25 * std::numbers::pi));
  const float n = kNearPlane;
  mProjection = mrl::Matrix4::ZERO;
  mProjection[0][0] = f;
  mProjection[1][1] = f;
  // This is a perspective depth mapping from the near plane to farPlane. farPlane must differ from
  // kNearPlane, or these divisions are by zero.
  mProjection[2][2] = -(farPlane + n) / (farPlane - n);
  mProjection[2][3] = -1.0f;
  mProjection[3][2] = -2.0f * farPlane * n / (farPlane - n);
}

void Light::BuildConeProjection() {
  const float fieldOfView = ConeFieldOfView(mOuterAngle);
  // The half angle equals the outer angle in radians, except for the 0.005-degree floor from
  // ConeFieldOfView.
  const float halfAngle = static_cast<float>(static_cast<double>(fieldOfView) * kDegreesToRadians * 0.5);
  const float f = 1.0f / std::tan(halfAngle);
  const float n = kNearPlane;
  const float r = mFarPlane;
  mProjection = mrl::Matrix4::ZERO;
  mProjection[0][0] = f;
  mProjection[1][1] = f;
  mProjection[2][2] = -(r + n) / (r - n);
  mProjection[2][3] = -1.0f;
  mProjection[3][2] = -2.0f * r * n / (r - n);
  // For example, an outer angle of 45 and a far plane of 10 give a depth of 9.999 and a cone
  // radius of about 9.999, the radius of the cone's base at that depth.
  mFrustumDepth = mFarPlane - 0.001f;
  mConeRadius = static_cast<float>(std::tan(static_cast<double>(mOuterAngle) * kDegreesToRadians)) * mFrustumDepth;
}

void Light::SetShadowCast(bool castShadow) {
  mCastShadow = castShadow;
  // Turning shadows off keeps an existing map, and asking again while a map exists makes no second
  // one.
  if (!castShadow || !mShadowMaps.empty()) return;
  if (mLightType == kPointLight) {
    // mCastShadow stays true, but no map is made.
    MRL_LOG(mrl::LOG_ERROR) << "Pointlight shadows not supported!";
    return;
  }
  CreateShadowMap();
}

void Light::CreateShadowMap() {
  // Only the cone lights have a size of map; no GL, no map (the light is
  // then lit without shadow).
  const mrl::Uint32 size = mLightType == kSpotLight ? kSpotShadowMapSize : mLightType == kNPCLight ? kNPCShadowMapSize : 0;
  if (size == 0) return;
  if (!vlm::platform::GLContext::HasCurrent()) {
    MRL_LOG(mrl::LOG_WARNING) << "No OpenGL context: the shadow map of the light of object "
                              << mObject->GetName().GetText() << " is not made.";
    return;
  }
  TextureDesc desc;
  desc.mWidth = desc.mHeight = size;
  // The map is a single-channel 32-bit float texture, linearly filtered and clamped at its edges.
  desc.mInternalFormat = GL_R32F;
  desc.mFormat = GL_RED;
  desc.mType = GL_FLOAT;
  desc.mFilter = GL_LINEAR;
  desc.mWrap = GL_CLAMP_TO_EDGE;
  mShadowMaps.push_back(std::make_unique<Texture>(desc));
  // A new map holds nothing yet: even a static light renders it once more
  // (a light initialised again after Shutdown deleted its old map).
  mShadowMapRendered = false;
}

const mrl::Matrix4& Light::GetWorldMatrix() {
  // The matrix is built once and reused while mWorldValid holds. Without a Transform, the last
  // cached matrix is returned.
  if (!mWorldValid && mTransform) {
    // mOffset moves the light away from its object's Transform.
    mWorld = mTransform->GetWorldMatrix().Concatenate(mrl::Matrix4::Translation(mOffset));
    mWorldValid = true;
  }
  return mWorld;
}

// Row 3 holds the translation, matching the layout the projections use.
mrl::Vector3<float> Light::GetWorldPosition() { return GetWorldMatrix().GetRow3(3); }

mrl::Matrix4 Light::GetViewMatrix() {
  const mrl::Vector3<float> eye = GetWorldPosition();
  return Transform::MakeLookAtViewMatrix(eye, eye + mDir, UpFor(mDir, kViewVerticalBand));
}

void Light::UpdateFrustum() {
  const mrl::Vector3<float> eye = GetWorldPosition();
  mLookAt = Transform::MakeLookAtWorldMatrix(eye, eye + mDir, UpFor(mDir, kFrustumVerticalBand));
  mFrustum.Update(mLookAt);
  // Clearing the translation leaves mLookAt a pure rotation. The box corners and the volume matrix
  // use it that way and add the position themselves.
  mLookAt[3][0] = mLookAt[3][1] = mLookAt[3][2] = 0.0f;
  UpdateBoundingBox();
}

void Light::UpdateBoundingBox() {
  const mrl::Vector3<float> position = GetWorldPosition();
  std::array<mrl::Vector3f, 8> corners;
  // Each of the eight local frustum corners is rotated, then moved to the light's position, and
  // the box encloses all of them.
  for (size_t i = 0; i < corners.size(); ++i) corners[i] = mLookAt * mFrustum.mLocalCorners[i] + position;
  mBoundingBox.FromPoints(corners);
}

void Light::UpdateVisibility(const Frustum& camera, const mrl::GameTime& gameTime) {
  const mrl::Vector3<float> position = GetWorldPosition();
  switch (mLightType) {
    case kPointLight:
      mVisible = camera.IntersectsSphere(position, mSphereRadius);
      break;
    // The scene's cull placed the cone's frustum just before.
    case kNPCLight:
    case kSpotLight:
      // The box test is tried first; the frustum-against-frustum test runs only when the box test
      // passes.
      mVisible = camera.IntersectsBox(mBoundingBox) && mFrustum.IntersectsFrustum(camera);
      break;
    default:
      break;
  }
  // A light out of view keeps its last intensity.
  if (mVisible) UpdateIntensity(gameTime);
  // This flag is updated whether or not the light is in view.
  mNearPlaneCrossed = CrossesNearPlane(camera.mPlanes[Frustum::kNear]);
}

void Light::UpdateIntensity(const mrl::GameTime& gameTime) {
  // A zero or negative base intensity gives 0 with no flicker.
  if (mIntensity <= 0.0f) {
    mCurrentIntensity = 0.0f;
    return;
  }
  const float x = mFluxSeed + static_cast<float>(gameTime.GetTotalSeconds());
  const float noise = std::fabs(gamemath::PerlinNoise::CosineNoise1D(mPersistence, mNoiseCalcs, x));
  const float low = mIntensity - mIntensityFlux;
  const float high = mIntensity + mIntensityFlux;
  // For example, an intensity of 1, a flux of 0.2 and a noise of 0.5 give 0.8 + 0.5 * 0.4 = 1.0.
  // Results below 0 become 0.
  const float value = low + noise * (high - low);
  mCurrentIntensity = value > 0.0f ? value : 0.0f;
}

bool Light::CrossesNearPlane(const Frustum::Plane& plane) {
  const mrl::Vector3<float> normal = mrl::Vector3<float>{plane.x, plane.y, plane.z}.GetNormalised();
  const float d = plane.w;
  // A point light crosses the plane when its centre lies no further than its radius on the plane's
  // front side, or anywhere behind it.
  if (mLightType == kPointLight) return normal.Dot(GetWorldPosition()) + d <= mSphereRadius;
  if (!IsCone()) return false;
  const BoundingBox& box = mBoundingBox;
  // These are the box corners lowest and highest along the normal. The box crosses the plane only
  // when those two corners lie on opposite sides of it.
  const mrl::Vector3<float> lowest{normal.x > 0 ? box.mMin.x : box.mMax.x, normal.y > 0 ? box.mMin.y : box.mMax.y,
                                   normal.z > 0 ? box.mMin.z : box.mMax.z};
  const mrl::Vector3<float> highest{normal.x > 0 ? box.mMax.x : box.mMin.x, normal.y > 0 ? box.mMax.y : box.mMin.y,
                                    normal.z > 0 ? box.mMax.z : box.mMin.z};
  return normal.Dot(lowest) + d < 0.0f && normal.Dot(highest) + d > 0.0f;
}

bool Light::IntersectsBox(const BoundingBox& box) {
  if (mLightType == kPointLight) return PointIntersectsBox(box);
  if (IsCone()) return mFrustum.IntersectsBox(box);
  return false;
}

// The squared distance from the centre to the nearest point of the box,
// axis by axis: 0 along an axis where the centre lies within the box.
bool Light::PointIntersectsBox(const BoundingBox& box) {
  const mrl::Vector3<float> position = GetWorldPosition();
  float distanceSquared = 0.0f;
  for (unsigned axis = 0; axis < 3; ++axis) {
    const float below = box.mMin[axis] - position[axis];
    const float above = position[axis] - box.mMax[axis];
    // For example, a box minimum x of 2 and a position x of 0 give 2 below and 2 outside on that
    // axis.
    const float outside = std::max({below, above, 0.0f});
    distanceSquared += outside * outside;
  }
  // The test is strict: a box exactly at the radius does not count.
  return distanceSquared < mSphereRadius * mSphereRadius;
}

mrl::Matrix4 Light::GetVolumeMatrix() {
  const mrl::Vector3<float> position = GetWorldPosition();
  if (mLightType == kPointLight)
    return mrl::Matrix4::Translation(position).Concatenate(mrl::Matrix4::Scaling(mSphereRadius + kVolumeMargin));
  if (!IsCone()) return mrl::Matrix4::IDENTITY;
  // The volume is placed at the base of the cone, 0.001 past mFrustumDepth, that is, at the far
  // plane.
  const mrl::Vector3<float> baseCentre = position + mDir * (mFrustumDepth + 0.001f);
  const float width = mConeRadius + kVolumeMargin;
  // The base radius plus the margin scales the volume's cross-section, and the depth scales it
  // along its length.
  const mrl::Matrix4 scaling = mrl::Matrix4::Scaling(width, width, mFrustumDepth);
  return mrl::Matrix4::Translation(baseCentre).Concatenate(mLookAt).Concatenate(scaling);
}

void Light::SetFarPlane(float farPlane) {
  mFarPlane = ClampedFarPlane(farPlane);
  // The projection is rebuilt for any type, but the frustum only for cones.
  if (IsCone()) {
    SetConePerspective();
    UpdateFrustum();
  }
  BuildConeProjection();
}

void Light::SetOuterAngle(float outerAngle) {
  mOuterAngle = ClampedOuterAngle(outerAngle);
  // Passing the current far plane again rebuilds the frustum and projection for the new angle.
  SetFarPlane(mFarPlane);
}

void Light::SetInnerAngle(float innerAngle) { mInnerAngle = std::max(innerAngle, 0.0f); }

void Light::SetRadius(float radius) {
  // Unlike the far plane, the radius is not clamped.
  mSphereRadius = radius;
  BuildPointProjection(radius);
}

void Light::SetDirection(const mrl::Vector3<float>& direction) {
  mDir = direction;
  // Normalise needs a non-zero direction for the frustum to stay meaningful.
  mDir.Normalise();
  UpdateFrustum();
}

void Light::RegisterModelShadow(Model* model) {
  // A null model is ignored, but the same model may be added more than once.
  if (model) mShadowModels.push_back(model);
}

// Removes every entry of the model.
void Light::ForgetShadowModel(const Model* model) { std::erase(mShadowModels, model); }

void Light::OnObjectDestroyed(mrl::Object* object) {
  // This runs only while the destroy event is hooked, which Initialise does for NPC lights. Each
  // model whose object is being destroyed is dropped.
  std::erase_if(mShadowModels, [object](const Model* model) { return model->mObject == object; });
}

void Light::WriteMembers(vlm::xml::Element& element) const {
  // The type is written before the list, because it decides which members the list holds.
  vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, element}, "Type", mLightType, kTypeElement);
  SaveListedMembers(*this, element, [](const Light& light, auto visit) { VisitLightMembers(light, visit); });
}

void Light::ReadMembers(const vlm::xml::Element& element) {
  // The type is loaded first, so VisitLightMembers picks the member set that belongs to it.
  vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, element}, "Type", mLightType, kTypeElement);
  LoadListedMembers(*this, element, [](Light& light, auto visit) { VisitLightMembers(light, visit); });
  // Clamping runs after loading, so values read from the file are checked too.
  KeepReadMembersInRange(element);
}

void Light::KeepReadMembersInRange(const vlm::xml::Element& element) {
  const auto keep = [this, &element](const char* name, auto& value, auto clamped) {
    // NaN compares unequal to itself: it is out of range too.
    if (value == clamped) return;
    // The warning names the file being read, or "Object file" when none is known.
    const std::string& file = vlm::XMLTools::ReadSource::Current();
    MRL_LOG(mrl::LOG_WARNING) << (file.empty() ? std::string("Object file") : file) << ":" << element.GetRow()
                              << ": Light of object " << mObject->GetName().GetText() << ": " << name << " " << value
                              << " is out of range; " << clamped << " is used.";
    value = clamped;
  };
  keep("mOuterAngle", mOuterAngle, ClampedOuterAngle(mOuterAngle));
  keep("mFarPlane", mFarPlane, ClampedFarPlane(mFarPlane));
  keep("NoiseCalcs", mNoiseCalcs, ClampedNoiseCalcs(mNoiseCalcs));
}

void Light::Serialise(vlm::xml::Node* node) const {
  // A null node or one that is not an element is ignored.
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (element) WriteMembers(element);
}

void Light::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (element) ReadMembers(element);
}

}  // namespace tvk::OC
