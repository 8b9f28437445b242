#pragma once
#include <Bind/Life.h>

#include <array>
#include <vector>

#include "Math/Quaternion.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk {

namespace OC {
class Physics;
}

// Shape codes of a body. Codes beyond the known ones stay stored but give the
// body no shape.
using BodyShape = mrl::Uint32;
constexpr BodyShape BODY_SHAPE_NONE = 0;
constexpr BodyShape BODY_SHAPE_SPHERE = 1;
constexpr BodyShape BODY_SHAPE_BOX = 2;
constexpr BodyShape BODY_SHAPE_PLANE = 3;

// Masks of the 32 named collision categories (bit i: the physics manager's
// slot i).
using CollisionBits = mrl::Uint32;
constexpr CollisionBits ALL_COLLISION_BITS = 0xFFFFFFFFu;

// The simulated state of one physical object, owned by its Physics
// component. A plain record: the physics manager integrates it, the
// collision handler files it in the grid and fills its contact lists, and AI,
// game code and scripts read and write the fields directly. Scripts get it
// from the Physics component's "getbody": their handles (and the velocity
// and acceleration read from them) go stale when the body is deleted.
class Body : public bind::Tracked {
 public:
  using ContactList = std::vector<Body*>;

  // All masks start as allNamedBits: the physics manager's named categories
  // when the body is made, or every bit while none is named.
  explicit Body(CollisionBits allNamedBits = ALL_COLLISION_BITS);
  ~Body();

  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  // Applies the stored shape and takes the refresh snapshot; called once the
  // position pointer is set.
  void Initialise();

  void SetSphere(float radius);
  void SetBox(const mrl::Vector3<float>& dimensions);
  void SetPlane(const Quaternion& rotation, float halfWidth, float halfDepth);

  // At rest: no velocity and no acceleration.
  void Stop();

  void AddImpulse(const mrl::Vector3<float>& impulse);
  void AddImpulse(float x, float y, float z);

  // One integration step. Returns true when the body's grid registration must
  // be refreshed.
  bool Update(float dt, float impulseScale);
  // Records what the grid now knows of a refreshed body: its position,
  // footprint, collision flag and masks.
  void TakeRefreshSnapshot();

  // Shape data, read by shape.
  float GetSphereRadius() const { return mShapeData[0]; }
  mrl::Vector3<float> GetBoxDimensions() const { return {mShapeData[0], mShapeData[1], mShapeData[2]}; }
  mrl::Vector3<float> GetHalfBoxDimensions() const { return {mShapeData[3], mShapeData[4], mShapeData[5]}; }
  Quaternion GetPlaneRotation() const { return {mShapeData[0], mShapeData[1], mShapeData[2], mShapeData[3]}; }
  float GetPlaneHalfWidth() const { return mShapeData[4]; }
  float GetPlaneHalfDepth() const { return mShapeData[5]; }

  // The list being filled this frame and the previous frame's list.
  ContactList& GetCurrentContacts() { return mContacts[mCurrentList]; }
  const ContactList& GetCurrentContacts() const { return mContacts[mCurrentList]; }
  ContactList& GetPreviousContacts() { return mContacts[mCurrentList ^ 1u]; }
  const ContactList& GetPreviousContacts() const { return mContacts[mCurrentList ^ 1u]; }
  // Makes the other list current and empties it (start of a physics step).
  void FlipContactLists();
  // Adds other to the current list unless it is listed already.
  void AddContact(Body* other);
  bool IsInCurrentContacts(const Body* other) const;

  // Whether the body can be integrated and collided at all.
  bool HasPosition() const { return mPosition != nullptr; }

  bool mCollision = true;
  bool mResolution = true;
  float mDragCoefficient = 0.0f;
  // Stored, saved and shown to scripts; the physics step does not use it.
  float mRestitution = 0.0f;
  mrl::Vector3<float> mVelocity;
  // Persistent: impulses add to it, the step never clears it.
  mrl::Vector3<float> mAcceleration;
  // Nothing the grid depends on changed this frame (set by the manager).
  bool mStatic = true;
  OC::Physics* mOwner = nullptr;
  bool mCollisionAtRefresh = false;
  BodyShape mShape = BODY_SHAPE_NONE;
  // The object's Transform position; not owned. Null: never integrated or
  // collided.
  mrl::Vector3<float>* mPosition = nullptr;
  mrl::Vector3<float> mPreviousPosition;
  // 0 means static: contacts never move the body.
  float mMass = 0.0f;
  // Taken from mMass by Initialise only.
  float mInverseMass = 0.0f;
  // sphere: [0] radius; box: [0..2] dimensions, [3..5] half extents;
  // plane: [0..3] rotation (w first), [4..5] half width and half depth.
  std::array<float, 6> mShapeData{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // Radius of the footprint in the x/z plane.
  float mBoundingRadius = 0.0f;
  float mBoundingRadiusAtRefresh = 0.0f;
  mrl::Vector3<float> mImpulse;
  std::array<ContactList, 2> mContacts;
  CollisionBits mCollideBits;
  CollisionBits mCanCollideBits;
  CollisionBits mCollideBitsAtRefresh;
  CollisionBits mCanCollideBitsAtRefresh;
  mrl::Uint8 mCurrentList = 0;

 private:
  void ApplyDrag(float dt);
  bool NeedsGridRefresh() const;
};

}  // namespace tvk
