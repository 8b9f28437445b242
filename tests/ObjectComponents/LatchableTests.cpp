// Latchables: world points, script members and the latching system's records.
#include <string>

#include "ComponentFixture.h"
#include "Core/LatchingSystem.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Latchable.h"

namespace tvk::test {
namespace {

// Each latchable sits on its own object with a Transform; the tests set the Transform and latch
// point directly after the object is made.
class LatchableTest : public ComponentFixture {
 protected:
  // An object with a Transform at the position and the orientation (w, x, y,
  // z) and a latchable with the latch point, exposed as "_cmp".
  OC::Type_Latchable* MakeLatchable(const mrl::Vector3<float>& position, const Quaternion& orientation,
                                    const mrl::Vector3<float>& latchPoint) {
    // mCount gives each object in a test its own name, Hook0, Hook1 and so on, so that objects
    // made in a loop do not clash.
    mrl::Object* object = Make("Hook" + std::to_string(mCount++),
                               "<Object><Component type=\"Transform\"/><Component type=\"Type_Latchable\"/></Object>");
    auto* transform = object->GetComponents().Get<OC::Transform>();
    transform->mPosition = position;
    transform->mOrientation = orientation;
    auto* latchable = object->GetComponents().Get<OC::Type_Latchable>();
    latchable->mLatchPoint = latchPoint;
    Expose(object);
    EXPECT_TRUE(RunScript("_cmp <- _obj.getType_Latchable();"));
    return latchable;
  }

  // Wraps the expression in a function called at once, so that a local can hold the point before
  // its X, Y and Z are joined with commas.
  static std::string Components(const char* expression) {
    return Evaluate<std::string>("(function(){ local p = " + std::string(expression) +
                                 "; return p.X + \",\" + p.Y + \",\" + p.Z; })()");
  }

  int mCount = 0;
};

// Defaults: active, not returnable, latch type 0, a click box of 0.5 on each axis, and the click
// point at the origin. The type constants can be read both from the script class and from an
// instance.
TEST_F(LatchableTest, ALatchableWithoutMembersHasTheDefaults) {
  auto* latchable = MakeLatchable({0, 0, 0}, Quaternion(), {0, 0, 0});
  EXPECT_TRUE(Evaluate<bool>("_cmp.active"));
  EXPECT_FALSE(Evaluate<bool>("_cmp.returnable"));
  EXPECT_EQ(Evaluate<int>("_cmp.getlatchtype()", -1), 0);
  EXPECT_EQ(latchable->mClickBox, mrl::Vector3<float>(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(latchable->GetClickPoint(), mrl::Vector3<float>(0, 0, 0));
  EXPECT_TRUE(Evaluate<bool>("_cmp.getobject().getname() == _obj.getname()"));
  EXPECT_EQ(Evaluate<int>("tvk.Type_Latchable.PERISHABLE", -1), 3);
  EXPECT_EQ(Evaluate<int>("_cmp.CONVERTED", -1), 2);
}

// The Transform's scale of 5 is ignored. (1, 2, 3) + (0, 1, 0) gives "1,3,3"; a quaternion with w
// = 0 and y = 1 turns (1, 0, 0) to (-1, 0, 0); w = 2 with zero axis leaves the point as it is.
TEST_F(LatchableTest, WorldPointsUseTheOrientationAsStoredWithoutScale) {
  struct Case {
    mrl::Vector3<float> position;
    Quaternion orientation;
    mrl::Vector3<float> latchPoint;
    const char* expected;
  };
  const Case cases[] = {
      {{1, 2, 3}, Quaternion(1, 0, 0, 0), {0, 1, 0}, "1,3,3"},
      {{0, 0, 0}, Quaternion(0, 0, 1, 0), {1, 0, 0}, "-1,0,0"},  // half turn about Y
      {{0, 0, 0}, Quaternion(2, 0, 0, 0), {1, 2, 3}, "1,2,3"},   // not normalised: still the identity
  };
  for (const Case& c : cases) {
    MakeLatchable(c.position, c.orientation, c.latchPoint)->mObject->GetComponents().Get<OC::Transform>()->mScale = {5, 5, 5};
    EXPECT_EQ(Components("_cmp.getlatchpt()"), c.expected);
  }
  // getlatchptrel returns the latch point as stored, relative to the object.
  EXPECT_EQ(Components("_cmp.getlatchptrel()"), "1,2,3");
}

// Without a Transform, the object logs an error naming itself, and its latch point is returned
// unchanged.
TEST_F(LatchableTest, WithoutATransformPointsAreTakenAtTheOriginUnrotated) {
  LogCapture log;
  mrl::Object* object = Make("Loose", "<Object><Component type=\"Type_Latchable\"/></Object>");
  EXPECT_TRUE(log.Contains("Loose", mrl::LOG_ERROR));
  auto* latchable = object->GetComponents().Get<OC::Type_Latchable>();
  latchable->mLatchPoint = {1, 2, 3};
  EXPECT_EQ(latchable->GetLatchPoint(), mrl::Vector3<float>(1, 2, 3));

  // A Transform removed later is not read again.
  auto* hooked = MakeLatchable({4, 0, 0}, Quaternion(), {0, 1, 0});
  // The Transform at x 4 is no longer applied once removed, so the point is the bare (0, 1, 0).
  hooked->mObject->GetComponents().Remove<OC::Transform>();
  EXPECT_EQ(hooked->GetLatchPoint(), mrl::Vector3<float>(0, 1, 0));
}

// Setting type 2 from script stores CONVERTED. The file holds the number 2 in a LatchType element,
// and a copy read from the file keeps active false and returnable true.
TEST_F(LatchableTest, TheTypeWrittenFromScriptsIsReadAndSavedAsItsNumber) {
  auto* latchable = MakeLatchable({0, 0, 0}, Quaternion(), {0, 0, 0});
  ASSERT_TRUE(RunScript("_cmp.type = 2; _cmp.active = false; _cmp.returnable = true;"));
  EXPECT_EQ(Evaluate<int>("_cmp.getlatchtype()"), 2);
  EXPECT_EQ(Evaluate<int>("_cmp.type"), 2);
  EXPECT_EQ(latchable->GetLatchType(), CONVERTED);
  const std::string text = Written(*latchable->mObject);
  EXPECT_NE(text.find("<LatchType name=\"LatchType\">2</LatchType>"), std::string::npos) << text;
  mrl::Object* copy = Read("Copy", text);
  auto* read = copy->GetComponents().Get<OC::Type_Latchable>();
  EXPECT_EQ(read->mLatchType, CONVERTED);
  EXPECT_FALSE(read->mActive);
  EXPECT_TRUE(read->mReturn);
}

// Shutdown removes a latchable from the system's set and clears the candidate pointer if it
// pointed there, leaving the nearest-hit pointer to another latchable alone. Destroying the second
// object clears the nearest-hit pointer; after its re-Initialise, the first is the only one left.
TEST_F(LatchableTest, TheLatchingSystemKnowsLatchablesWhileInitialisedAndForgetsItsCandidates) {
  auto* latching = mrl::Services::Get<LatchingSystem>();
  auto* first = MakeLatchable({0, 0, 0}, Quaternion(), {0, 0, 0});
  auto* second = MakeLatchable({1, 0, 0}, Quaternion(), {0, 0, 0});
  EXPECT_EQ(latching->GetLatchables().size(), 2u);
  latching->mLatchCandidate = first;
  latching->mNearestHit = second;
  first->Shutdown();
  EXPECT_EQ(latching->mLatchCandidate, nullptr);
  EXPECT_EQ(latching->mNearestHit, second);
  EXPECT_EQ(latching->GetLatchables().count(first), 0u);
  first->Initialise();
  mrl::ObjectManager::Instance().Destroy(second->mObject);
  EXPECT_EQ(latching->mNearestHit, nullptr);
  EXPECT_EQ(latching->GetLatchables().size(), 1u);
}

}  // namespace
}  // namespace tvk::test
