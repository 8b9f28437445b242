/*
 * Integrates one body and tracks what the collision grid last recorded about it. The Set functions
 * write the shape into mShapeData and set the x/z footprint radius. Initialise reapplies the
 * stored shape, takes the refresh snapshot and computes the inverse mass, and it must run after
 * mPosition is set. Update turns impulses into acceleration, moves the body and reports whether
 * its grid entry is stale; TakeRefreshSnapshot then records the refiled state. Two contact lists
 * alternate from one step to the next.
 */
#include "Physics/Body.h"

#include <algorithm>
#include <cmath>

#include "Physics/PhysicsTolerances.h"

namespace tvk {
namespace {

// Quaternions shorter than this have no direction and are kept as they are.
constexpr float PLANE_ROTATION_MIN_LENGTH = 1.1920929e-7f;
// Drag is not worth applying below this squared speed.
constexpr float DRAG_MIN_SPEED_SQUARED = 1e-4f;

// The distance to a corner of the x/z rectangle: half extents 3 and 4 give 5. Height plays no
// part.
float FootprintRadius(float halfX, float halfZ) { return std::sqrt(halfX * halfX + halfZ * halfZ); }

}  // namespace

Body::Body(CollisionBits allNamedBits)
    : mCollideBits(allNamedBits),
      mCanCollideBits(allNamedBits),
      mCollideBitsAtRefresh(allNamedBits),
      mCanCollideBitsAtRefresh(allNamedBits) {}

Body::~Body() = default;

void Body::Initialise() {
  // An unknown shape code leaves the radius unchanged.
  switch (mShape) {
    case BODY_SHAPE_NONE:
      mBoundingRadius = 0.0f;
      break;
    case BODY_SHAPE_SPHERE:
      mBoundingRadius = mShapeData[0];
      break;
    case BODY_SHAPE_BOX:
      SetBox(GetBoxDimensions());
      break;
    case BODY_SHAPE_PLANE:
      // Rebuilds the plane from its stored halves [4] and [5], normalising the rotation again.
      SetPlane(GetPlaneRotation(), mShapeData[4], mShapeData[5]);
      break;
    default:
      break;
  }
  mBoundingRadiusAtRefresh = mBoundingRadius;
  // So the first update of a colliding body files it in the grid.
  mCollisionAtRefresh = false;
  if (mPosition) mPreviousPosition = *mPosition;
  mCollideBitsAtRefresh = mCollideBits;
  mCanCollideBitsAtRefresh = mCanCollideBits;
  // A non-positive mass gives no positive inverse, and Update then adds impulses unscaled. With
  // mass 2, an impulse of 4 adds 2 to the acceleration (scale 1).
  mInverseMass = mMass == 0.0f ? 0.0f : 1.0f / mMass;
}

void Body::SetSphere(float radius) {
  mShape = BODY_SHAPE_SPHERE;
  mShapeData[0] = radius;
  mBoundingRadius = radius;
}

void Body::SetBox(const mrl::Vector3<float>& dimensions) {
  mShape = BODY_SHAPE_BOX;
  const mrl::Vector3<float> half = dimensions * 0.5f;
  // Dimensions (2,4,6) are stored as (2,4,6,1,2,3), with a radius of sqrt(1+9), about 3.16.
  mShapeData = {dimensions.x, dimensions.y, dimensions.z, half.x, half.y, half.z};
  mBoundingRadius = FootprintRadius(half.x, half.z);
}

void Body::SetPlane(const Quaternion& rotation, float halfWidth, float halfDepth) {
  mShape = BODY_SHAPE_PLANE;
  Quaternion stored = rotation;
  const float length =
      std::sqrt(rotation.w * rotation.w + rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z);
  // A near-zero quaternion is stored as given, so the code never divides by almost nothing.
  if (length > PLANE_ROTATION_MIN_LENGTH) {
    stored = {rotation.w / length, rotation.x / length, rotation.y / length, rotation.z / length};
  }
  mShapeData = {stored.w, stored.x, stored.y, stored.z, halfWidth, halfDepth};
  mBoundingRadius = FootprintRadius(halfWidth, halfDepth);
}

void Body::Stop() {
  mVelocity = {};
  mAcceleration = {};
}

void Body::AddImpulse(const mrl::Vector3<float>& impulse) { mImpulse += impulse; }

void Body::AddImpulse(float x, float y, float z) { AddImpulse({x, y, z}); }

// Without a position it returns false and any pending impulse stays. Example: dt 0.5, inverse mass
// 0.5, impulse (4,0,0). The acceleration becomes (2,0,0), the velocity gains (1,0,0), and the
// position then moves by half the velocity.
bool Body::Update(float dt, float impulseScale) {
  if (!mPosition) return false;
  if (mInverseMass > 0.0f) mImpulse *= mInverseMass * impulseScale;
  mAcceleration += mImpulse;
  mVelocity += mAcceleration * dt;
  ApplyDrag(dt);
  // A velocity below the tolerance is zeroed and the position is left alone, so drift this small
  // cannot trigger a grid refresh.
  if (mVelocity.LengthSquared() < PHYSICS_SQUARED_LENGTH_TOLERANCE) {
    mVelocity = {};
  } else {
    *mPosition += mVelocity * dt;
  }
  mImpulse = {};
  return NeedsGridRefresh();
}

void Body::TakeRefreshSnapshot() {
  if (mPosition) mPreviousPosition = *mPosition;
  mCollisionAtRefresh = mCollision;
  mBoundingRadiusAtRefresh = mBoundingRadius;
  mCollideBitsAtRefresh = mCollideBits;
  mCanCollideBitsAtRefresh = mCanCollideBits;
}

void Body::ApplyDrag(float dt) {
  if (mDragCoefficient <= 0.0f || mVelocity == mrl::Vector3<float>{}) return;
  const float speedSquared = mVelocity.LengthSquared();
  if (speedSquared <= DRAG_MIN_SPEED_SQUARED) return;
  // The drag is coefficient times v² over 2 times dt. With coefficient 0.5, speed 4 and dt 0.1 it
  // is 0.4, which is below 16, so the speed drops to 3.6.
  const float drag = mDragCoefficient * speedSquared * 0.5f * dt;
  // Compared with the squared speed, as the game has always done: a drag that
  // would overshoot stops the body.
  if (drag < speedSquared) {
    mVelocity -= mVelocity.GetNormalised() * drag;
  } else {
    mVelocity = {};
  }
}

// Dereferences mPosition for bodies with mass; Update calls this only after its own null check.
bool Body::NeedsGridRefresh() const {
  if (mCollision != mCollisionAtRefresh) return true;
  // A static body's own movement never refreshes it; a dynamic body that
  // touched something last frame is refreshed again to keep resting contacts.
  if (mMass > 0.0f) {
    if (*mPosition != mPreviousPosition) return true;
    if (!GetPreviousContacts().empty()) return true;
    if (mBoundingRadius != mBoundingRadiusAtRefresh) return true;
  }
  return mCollideBits != mCollideBitsAtRefresh || mCanCollideBits != mCanCollideBitsAtRefresh;
}

// The old current list becomes the previous one; the old previous list is emptied and filled next.
void Body::FlipContactLists() {
  mCurrentList ^= 1u;
  GetCurrentContacts().clear();
}

// A linear search keeps each body listed only once per step.
void Body::AddContact(Body* other) {
  if (!IsInCurrentContacts(other)) GetCurrentContacts().push_back(other);
}

bool Body::IsInCurrentContacts(const Body* other) const {
  const ContactList& list = GetCurrentContacts();
  return std::find(list.begin(), list.end(), other) != list.end();
}

}  // namespace tvk
