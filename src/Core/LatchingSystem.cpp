#include "Core/LatchingSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Core/LevelGridObject.h"
#include "Core/LevelManager.h"
#include "Math/RayCaster.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Latchable.h"
#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Input/MouseManager.h"

namespace tvk {

namespace {

// The bit of a latch type in a type mask; a type outside the 32 bits has none.
mrl::Uint32 LatchTypeBit(LatchType type) {
  const auto bit = static_cast<mrl::Int32>(type);
  return bit >= 0 && bit < 32 ? 1u << bit : 0u;
}

// The distance of the point from the line through origin along the unit
// direction.
float DistanceFromLine(const mrl::Vector3<float>& point, const mrl::Vector3<float>& origin,
                       const mrl::Vector3<float>& direction) {
  const mrl::Vector3<float> offset = point - origin;
  return (offset - direction * offset.Dot(direction)).Length();
}

}  // namespace

LatchingSystem::LatchingSystem(mrl::Game& game) : mrl::GameComponent(game) {}

LatchingSystem::~LatchingSystem() = default;

void LatchingSystem::Initialise() {
  LevelManager* levels = mrl::Services::Get<LevelManager>();
  if (!levels || mHooked) return;
  levels->OnLevelLoad.Add<LatchingSystem, &LatchingSystem::OnLevelLoad>(this);
  mHooked = true;
}

void LatchingSystem::Shutdown() {
  if (!mHooked) return;
  if (LevelManager* levels = mrl::Services::Get<LevelManager>())
    levels->OnLevelLoad.Remove<LatchingSystem, &LatchingSystem::OnLevelLoad>(this);
  mHooked = false;
}

void LatchingSystem::AddLatchable(OC::Type_Latchable* latchable) {
  if (!latchable) return;
  mLatchables.insert(latchable);
  mCandidateMargin = std::max(mCandidateMargin, ClickBoxReach(*latchable));
}

float LatchingSystem::ClickBoxReach(const OC::Type_Latchable& latchable) {
  const float halfBox = std::max(std::fabs(latchable.mClickBox.x), std::fabs(latchable.mClickBox.z)) * 0.5f;
  const float reach = halfBox + latchable.mClickPoint.Length();
  return std::isfinite(reach) ? reach : 0.0f;
}

void LatchingSystem::RemoveLatchable(OC::Type_Latchable* latchable) {
  mLatchables.erase(latchable);
  if (mLatchCandidate == latchable) mLatchCandidate = nullptr;
  if (mNearestHit == latchable) mNearestHit = nullptr;
}

void LatchingSystem::OnLevelLoad(const char*) {
  UpdatePlaneHeight();
  UpdateCandidateMargin();
}

void LatchingSystem::UpdateCandidateMargin() {
  mCandidateMargin = 0.0f;
  for (const OC::Type_Latchable* latchable : mLatchables)
    mCandidateMargin = std::max(mCandidateMargin, ClickBoxReach(*latchable));
}

void LatchingSystem::UpdatePlaneHeight() {
  LevelManager* levels = mrl::Services::Get<LevelManager>();
  float height = levels ? levels->GetFloorPosition().y : 0.0f;
  for (const OC::Type_Latchable* latchable : mLatchables) {
    if (!latchable->mObject->GetComponents().Get<OC::Transform>()) continue;
    height = std::min(height, latchable->GetClickPoint().y - latchable->mClickBox.y);
  }
  mPlanePoint = {0.0f, height, 0.0f};
}

void LatchingSystem::Update(const mrl::GameTime&) {
  mLatchCandidate = nullptr;
  mNearestHit = nullptr;
  const vlm::MouseManager* mouse = mrl::Services::Get<vlm::MouseManager>();
  if (!mouse) return;
  const vlm::MouseManager::Position& pointer = mouse->GetPosition();
  Pick(static_cast<unsigned>(pointer.x), static_cast<unsigned>(pointer.y));
}

void LatchingSystem::Pick(unsigned px, unsigned py) {
  mLatchCandidate = nullptr;
  mNearestHit = nullptr;
  if (mLatchables.empty() || mOriginName.IsEmpty()) return;
  const mrl::Object* origin = mrl::ObjectManager::Instance().Get(mOriginName);
  if (!origin || !FindOriginPosition(*origin)) return;
  PickRay ray;
  if (!BuildPickRay(px, py, ray)) return;
  const LevelManager* levels = mrl::Services::Get<LevelManager>();
  if (!levels) return;

  float bestHover = FLT_MAX;
  float bestForce = FLT_MAX;
  const OC::Type_Latchable* own = origin->GetComponents().Get<OC::Type_Latchable>();
  const mrl::Vector3<float> margin{mCandidateMargin, 0.0f, mCandidateMargin};
  const mrl::Vector3<float> low{std::min(ray.origin.x, ray.floorHit.x), 0.0f, std::min(ray.origin.z, ray.floorHit.z)};
  const mrl::Vector3<float> high{std::max(ray.origin.x, ray.floorHit.x), 0.0f, std::max(ray.origin.z, ray.floorHit.z)};
  for (const LevelGridObject* gridObject : levels->mSystem.GetObjectsInArea(low - margin, high + margin)) {
    if (!gridObject->mOwner) continue;
    OC::Type_Latchable* latchable = gridObject->mOwner->GetComponents().Get<OC::Type_Latchable>();
    if (!latchable || !latchable->mActive || latchable == own) continue;
    ConsiderCandidate(*latchable, ray, *origin, bestHover, bestForce);
  }
}

bool LatchingSystem::FindOriginPosition(const mrl::Object& origin) {
  if (const auto* latchable = origin.GetComponents().Get<OC::Type_Latchable>()) {
    mOriginPosition = latchable->GetLatchPoint();
    return true;
  }
  if (const auto* transform = origin.GetComponents().Get<OC::Transform>()) {
    mOriginPosition = transform->mPosition;
    return true;
  }
  return false;
}

bool LatchingSystem::BuildPickRay(unsigned px, unsigned py, PickRay& ray) const {
  mrl::Vector3<float> direction;
  if (!RayCaster::ScreenPointToRay(px, py, direction, ray.origin)) return false;
  // Only a ray that descends meets the plane in front of the camera.
  if (!(direction.y < 0.0f)) return false;
  float along = (mPlanePoint.y - ray.origin.y) / direction.y;
  // A nearly level ray meets the plane beyond any float: kept finite, its
  // floor point lies far off (never NaN) and the grid clamps it.
  if (!std::isfinite(along)) along = FLT_MAX;
  ray.floorHit = ray.origin + direction * along;
  direction.Normalise();
  ray.direction = direction;
  return true;
}

void LatchingSystem::ConsiderCandidate(OC::Type_Latchable& latchable, const PickRay& ray, const mrl::Object& origin,
                                       float& bestHover, float& bestForce) {
  const mrl::Vector3<float> clickPoint = latchable.GetClickPoint();
  mrl::Vector3<float> hit;
  if (!RayCaster::IntersectRayBox(clickPoint, ray.origin, ray.direction, latchable.mClickBox * 0.5f, hit)) return;
  const float distance = DistanceFromLine(clickPoint, ray.origin, ray.direction);
  if (distance < bestHover && IsReachable(latchable, origin)) {
    mLatchCandidate = &latchable;
    bestHover = distance;
  }
  if (distance < bestForce) {
    mNearestHit = &latchable;
    bestForce = distance;
  }
}

bool LatchingSystem::IsReachable(const OC::Type_Latchable& latchable, const mrl::Object& origin) const {
  const mrl::Vector3<float> latchPoint = latchable.GetLatchPoint();
  if (mLatchDistance != 0.0f && mOriginPosition.DistanceSquared(latchPoint) > mLatchDistance * mLatchDistance)
    return false;
  const bool tested = mLineCollisionEnabled && mLineCollisionTypes != 0 &&
                      (LatchTypeBit(latchable.mLatchType) & mIgnoreLatchesForCollision) == 0;
  return !tested || !IsLineBlocked(latchPoint, origin);
}

bool LatchingSystem::IsLineBlocked(const mrl::Vector3<float>& latchPoint, const mrl::Object& origin) const {
  const PhysicsManager* physics = mrl::Services::Get<PhysicsManager>();
  const CollisionHandler* collisions = physics ? physics->GetCollisionHandler() : nullptr;
  if (!collisions) return false;
  const OC::Physics* ownPhysics = origin.GetComponents().Get<OC::Physics>();
  mrl::Vector3<float> hit;
  mrl::Vector3<float> normal;
  return collisions->IsLineCollide(mOriginPosition, latchPoint, hit, normal, mLineCollisionTypes,
                                   ownPhysics ? ownPhysics->GetBody() : nullptr);
}

}  // namespace tvk
