#pragma once
// A small physics world for tests: bodies with positions of their own, the
// three body lists and a collision handler over the default 32 × 32 level
// grid (squares of 1.0, origin at the centre).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Physics/Body.h"
#include "Physics/CollisionHandler.h"

namespace tvk::test {

using Vec3 = mrl::Vector3<float>;

inline void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A body with the position it moves.
struct OwnedBody {
  std::unique_ptr<Vec3> position = std::make_unique<Vec3>();
  std::unique_ptr<Body> body = std::make_unique<Body>();
};

class PhysicsWorld {
 public:
  PhysicsWorld() : mHandler(&mAll, &mMoved, &mResting) {}

  Body& AddPoint(const Vec3& at, float mass = 1.0f) { return Add(at, mass, [](Body&) {}); }
  Body& AddSphere(const Vec3& at, float radius, float mass = 1.0f) {
    return Add(at, mass, [radius](Body& body) { body.SetSphere(radius); });
  }
  Body& AddBox(const Vec3& at, const Vec3& dimensions, float mass = 1.0f) {
    return Add(at, mass, [dimensions](Body& body) { body.SetBox(dimensions); });
  }
  Body& AddPlane(const Vec3& at, const Quaternion& rotation, float halfWidth, float halfDepth, float mass = 0.0f) {
    return Add(at, mass, [=](Body& body) { body.SetPlane(rotation, halfWidth, halfDepth); });
  }

  // One physics step as the game runs it: integrate, detect, take the refresh
  // snapshot of the moved bodies, push the contacts apart.
  void Step(float dt = 0.0f) {
    mMoved.clear();
    mResting.clear();
    for (Body* body : mAll) {
      body->FlipContactLists();
      const bool refresh = body->Update(dt, 1.0f);
      body->mStatic = !refresh;
      (refresh ? mMoved : mResting).push_back(body);
    }
    mHandler.Update();
    for (Body* body : mMoved) {
      body->mPreviousPosition = *body->mPosition;
      body->mCollisionAtRefresh = body->mCollision;
      body->mBoundingRadiusAtRefresh = body->mBoundingRadius;
      body->mCollideBitsAtRefresh = body->mCollideBits;
      body->mCanCollideBitsAtRefresh = body->mCanCollideBits;
    }
    mHandler.SeparateContacts();
  }

  CollisionHandler& Handler() { return mHandler; }
  std::vector<Body*>& All() { return mAll; }
  std::vector<Body*>& Moved() { return mMoved; }
  std::vector<Body*>& Resting() { return mResting; }

 private:
  template <typename Shape>
  Body& Add(const Vec3& at, float mass, Shape shape) {
    OwnedBody& owned = mBodies.emplace_back();
    *owned.position = at;
    Body& body = *owned.body;
    shape(body);
    body.mMass = mass;
    body.mPosition = owned.position.get();
    body.Initialise();
    mAll.push_back(&body);
    return body;
  }

  std::vector<OwnedBody> mBodies;
  std::vector<Body*> mAll;
  std::vector<Body*> mMoved;
  std::vector<Body*> mResting;
  CollisionHandler mHandler;
};

}  // namespace tvk::test
