/*
 * Tests the script bindings of physics bodies and the collision handler. The fixture puts a point
 * body and the world's handler into the script root table as "_body" and "_handler". Scripts then
 * write fields or call methods, and each test checks the results on the C++ Body or in values the
 * script evaluates. TearDown deletes every root slot the tests may have created, so globals made
 * in one test do not leak into the next.
 */
#include <gtest/gtest.h>

#include "../Tools/ScriptTestSupport.h"
#include "PhysicsTestSupport.h"

namespace tvk::test {
namespace {

class PhysicsScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bind::Table::Root(VM()).SetValue("_body", mBody);
    bind::Table::Root(VM()).SetValue("_handler", &mWorld.Handler());
  }
  void TearDown() override {
    // Only names present in the root table are deleted, so a test that never created one of them,
    // such as _ball, still tears down without an error.
    RunScript("foreach (name in [\"_body\", \"_handler\", \"_ball\", \"_start\", \"_end\", \"_hit\", \"_normal\","
              " \"_result\", \"_v\"]) if (name in getroottable()) delete getroottable()[name];");
  }

  PhysicsWorld mWorld;
  // mBody is initialised after mWorld because it is declared after it. The point body sits at the
  // origin with a mass of 2.
  Body* mBody = &mWorld.AddPoint({}, 2.0f);
};

TEST_F(PhysicsScriptTest, BodyFieldsAndMethods) {
  // The impulses add up: X = 2 from the vector and Z = 4 from the three numbers give the {2, 0, 4}
  // checked below.
  ASSERT_TRUE(RunScript("_body.collision = false; _body.resolution = false; _body.restitution = 0.5;"
                        "_body.velocity.X = 3; _body.accel.Y = -9.8;"
                        "_v <- mrl.Vector3f(); _v.X = 2; _body.addimpulse(_v); _body.addimpulse(0, 0, 4);"
                        "_body.setspherecoll(1.5);"));
  EXPECT_FALSE(mBody->mCollision);
  EXPECT_FALSE(mBody->mResolution);
  EXPECT_FLOAT_EQ(mBody->mRestitution, 0.5f);
  ExpectNear(mBody->mVelocity, {3.0f, 0.0f, 0.0f});
  ExpectNear(mBody->mAcceleration, {0.0f, -9.8f, 0.0f});
  ExpectNear(mBody->mImpulse, {2.0f, 0.0f, 4.0f});
  EXPECT_EQ(mBody->mShape, BODY_SHAPE_SPHERE);
  EXPECT_FLOAT_EQ(mBody->mBoundingRadius, 1.5f);

  // These are set from C++ so the script getters are checked on their own. The box {2, 4, 6} has
  // half dimensions {1, 2, 3}, so Z reads 3.
  mBody->SetBox({2.0f, 4.0f, 6.0f});
  mBody->mPreviousPosition = {1.0f, 2.0f, 3.0f};
  mBody->mStatic = false;
  EXPECT_FLOAT_EQ(Evaluate<float>("_body.gethalfboxdim().Z"), 3.0f);
  EXPECT_FLOAT_EQ(Evaluate<float>("_body.getprevpos().Y"), 2.0f);
  EXPECT_FALSE(Evaluate<bool>("_body.isstatic()", true));
}

TEST_F(PhysicsScriptTest, LineTestWritesIntoTheScriptsVectors) {
  // The sphere's surface nearest the start is at x = 2 − 1 = 1. The line from −5 to 5 hits it
  // there, with a normal of −1 on X.
  Body& ball = mWorld.AddSphere({2.0f, 0.0f, 0.0f}, 1.0f);
  mWorld.Handler().BuildGrid();
  bind::Table::Root(VM()).SetValue("_ball", &ball);
  ASSERT_TRUE(RunScript("_start <- mrl.Vector3f(); _start.X = -5; _end <- mrl.Vector3f(); _end.X = 5;"
                        "_hit <- mrl.Vector3f(); _normal <- mrl.Vector3f();"));
  // -1 is the mask of every category: all 32 bits.
  EXPECT_TRUE(Evaluate<bool>("_handler.islinecollide(_start, _end, _hit, _normal, -1, null)"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_hit.X"), 1.0f);
  EXPECT_FLOAT_EQ(Evaluate<float>("_normal.X"), -1.0f);
  // The same line reports no hit when the ball is passed as the last argument, or when the mask is
  // 0.
  EXPECT_FALSE(Evaluate<bool>("_handler.islinecollide(_start, _end, _hit, _normal, -1, _ball)", true));
  EXPECT_FALSE(Evaluate<bool>("_handler.islinecollide(_start, _end, _hit, _normal, 0, null)", true));
}

}  // namespace
}  // namespace tvk::test
