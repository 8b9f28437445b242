#include "Core/LatchingSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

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

// The cell index of a grid coordinate, clamped into 0 to count − 1 before it
// is converted.
long long ClampedCell(double coordinate, mrl::Uint32 count) {
  const double last = static_cast<double>(count) - 1.0;
  if (!(coordinate > 0.0)) return 0;
  return static_cast<long long>(std::min(std::floor(coordinate), last));
}

}  // namespace

// The ray's ground track from its start to the plane, in grid units,
// clipped to where it can still pass over the grid (within the margin).
// Every click box the ray passes through lies above the plane, so the
// ray enters it on this track, and its object stands within the margin
// of that point: the cells within the margin of the track hold every
// latchable the pick can find, and far fewer than the track's whole
// bounding rectangle.
void LatchingSystem::ForEachObjectNearTrack(const LevelSystem& grid, const PickRay& ray, float margin,
                                            const std::function<void(const LevelGridObject&)>& visit) {
  const double size = grid.GetSquareSize();
  const double width = grid.GetWidth() * size;
  const double height = grid.GetHeight() * size;
  const double startX = ray.origin.x + static_cast<double>(grid.GetOriginX());
  const double startZ = ray.origin.z + static_cast<double>(grid.GetOriginZ());
  const double stepX = ray.direction.x;
  const double stepZ = ray.direction.z;
  double length = ray.floorDistance;
  const double horizontal = std::hypot(stepX, stepZ);
  if (horizontal > 0.0) {
    const double reach = std::hypot(startX - width * 0.5, startZ - height * 0.5) +
                         std::hypot(width * 0.5, height * 0.5) + margin;
    length = std::min(length, reach / horizontal);
  }
  const double x0 = startX / size, z0 = startZ / size;
  const double dx = stepX * length / size, dz = stepZ * length / size;
  const double m = margin / size;

  const long long firstRow = ClampedCell(std::min(z0, z0 + dz) - m, grid.GetHeight());
  const long long lastRow = ClampedCell(std::max(z0, z0 + dz) + m, grid.GetHeight());
  for (long long row = firstRow; row <= lastRow; ++row) {
    // The part of the track whose z lies within the margin of this row.
    double from = 0.0, to = 1.0;
    if (std::fabs(dz) > 1e-12) {
      const double a = (static_cast<double>(row) - m - z0) / dz;
      const double b = (static_cast<double>(row) + 1.0 + m - z0) / dz;
      from = std::max(from, std::min(a, b));
      to = std::min(to, std::max(a, b));
      if (from > to) continue;
    }
    const double xa = x0 + dx * from, xb = x0 + dx * to;
    const long long firstColumn = ClampedCell(std::min(xa, xb) - m, grid.GetWidth());
    const long long lastColumn = ClampedCell(std::max(xa, xb) + m, grid.GetWidth());
    for (long long column = firstColumn; column <= lastColumn; ++column)
      for (const LevelGridObject* object :
           grid.GetCell(static_cast<mrl::Uint32>(column), static_cast<mrl::Uint32>(row)))
        visit(*object);
  }
}

LatchingSystem::LatchingSystem(mrl::Game& game) : mrl::GameComponent(game) {}

LatchingSystem::~LatchingSystem() = default;

void LatchingSystem::Initialise() {
  if (mLevelLoadHook.IsJoined()) return;
  mLevelLoadHook.Join<&LatchingSystem::OnLevelLoad>(this, EventHook::OfService(&LevelManager::OnLevelLoad));
}

void LatchingSystem::Shutdown() { mLevelLoadHook.Release(); }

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
  ForEachObjectNearTrack(levels->mSystem, ray, mCandidateMargin, [&](const LevelGridObject& gridObject) {
    if (!gridObject.mOwner) return;
    OC::Type_Latchable* latchable = gridObject.mOwner->GetComponents().Get<OC::Type_Latchable>();
    if (!latchable || !latchable->mActive || latchable == own) return;
    ConsiderCandidate(*latchable, ray, *origin, bestHover, bestForce);
  });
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
  direction.Normalise();
  ray.direction = direction;
  // A nearly level ray meets the plane beyond any float: its floor distance
  // stays finite, and the walk over the grid clips it to the grid.
  ray.floorDistance = (mPlanePoint.y - ray.origin.y) / direction.y;
  if (!std::isfinite(ray.floorDistance)) ray.floorDistance = FLT_MAX;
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
