/*
 * Runs a PhysicsManager on top of scripted services, registered as a service and bound to scripts
 * as "_physics". Tests reach it through script calls made via Eval and through direct Update calls
 * made via Step. The fixture creates bodies itself, and their positions live in mPositions. SetUp
 * registers the manager. Start must come before any test of categories or stepping: it initialises
 * the manager and fires a level load, after which the categories shrink from all 32 bits to the
 * ten named slots. TearDown detaches and removes every body, unbinds the script slot, shuts down
 * and unregisters, in that order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../Tools/ScriptedServicesFixture.h"
#include "Physics/Body.h"
#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsManager.h"
#include "Tools/ScriptBindings.h"
#include "mrl/GameTime.h"

namespace tvk::test {
namespace {

using Vec3 = mrl::Vector3<float>;

// A physics manager registered as the service "_physics" scripts see, with
// bodies of its own (no components) and positions the test holds.
class PhysicsManagerTest : public ScriptedServicesFixture {
 protected:
  void SetUp() override {
    ScriptedServicesFixture::SetUp();
    mPhysics = std::make_unique<PhysicsManager>(*mGame);
    mrl::Services::Add<PhysicsManager>(mPhysics.get());
    BindServiceToScript("_physics", mPhysics.get());
  }
  void TearDown() override {
    // Iterates over a copy, because RemoveBody shrinks the list GetBodies returns; each body is
    // detached before it is removed, as in the tests.
    for (Body* body : std::vector<Body*>(mPhysics->GetBodies())) {
      mPhysics->DetachBody(body);
      mPhysics->RemoveBody(body);
    }
    // The script binding and the service entry are removed before mPhysics is destroyed.
    bind::Table::Root(VM()).DeleteSlot("_physics");
    mPhysics->Shutdown();
    mrl::Services::Remove<PhysicsManager>();
    mPhysics.reset();
    ScriptedServicesFixture::TearDown();
  }

  // Initialised, with a grid over the default level grid.
  void Start() {
    mPhysics->Initialise();
    mLevels->OnLevelLoad.Fire("test");
  }

  Body& AddSphere(float x, float radius, float mass) {
    // Each position is held by a unique_ptr, so its address stays fixed while the vector grows;
    // the body keeps only a raw pointer to it.
    mPositions.push_back(std::make_unique<Vec3>(x, 0.0f, 0.0f));
    // The body starts with the manager's category set at that moment, which is 1023 after Start.
    Body* body = new Body(mPhysics->GetAllCollisionBits());
    body->SetSphere(radius);
    body->mMass = mass;
    body->mPosition = mPositions.back().get();
    body->Initialise();
    mPhysics->AddBody(body);
    return *body;
  }

  // The script expression's value as text.
  std::string Eval(const std::string& expression) {
    // The expression's value is appended to the script's call record and read back as text.
    RunScript("calls.append(" + expression + ");");
    return TakeCalls();
  }

  // The second GameTime argument is the frame time; with a step of 0.25, OnPostUpdate receives
  // 0.25.
  void Step(double seconds = 0.0) { mPhysics->Update(mrl::GameTime(0.0, seconds)); }

  std::unique_ptr<PhysicsManager> mPhysics;
  std::vector<std::unique_ptr<Vec3>> mPositions;
};

TEST_F(PhysicsManagerTest, CategoriesFromScripts) {
  // Before Start, "ALL" means all 32 bits; after it, only the ten named slots (0x3FF).
  EXPECT_EQ(Eval("_physics.getcollisionbitvaluelist(\"ALL\") == 0xFFFFFFFF"), "true");
  EXPECT_EQ(mPhysics->GetAllCollisionBits(), 0xFFFFFFFFu);
  Start();
  EXPECT_EQ(mPhysics->GetAllCollisionBits(), 0x3FFu);

  // Names are comma-separated, and empty entries are skipped, so a trailing or doubled comma is
  // allowed. Matching is case-sensitive, and " Door" with a leading space is unknown, so "Wall,
  // Door" gives only Wall's 512. Unknown names add 0, and "ALL" combined with anything is still
  // 1023. Door is 514 − 512 = 2.
  const std::pair<const char*, const char*> lists[] = {
      {"ALL", "1023"},       {"Boundary", "1"},     {"Wall", "512"},       {"Wall,Door", "514"},
      {"Wall,Door,", "514"}, {"Wall,,Door", "514"}, {",,", "0"},           {"", "0"},
      {"Nonsense", "0"},     {"ALL,Wall", "1023"},  {"Wall, Door", "512"}, {"wall", "0"},
  };
  for (const auto& [list, value] : lists) {
    EXPECT_EQ(Eval(std::string("_physics.getcollisionbitvaluelist(\"") + list + "\")"), value) << list;
  }
  EXPECT_EQ(Eval("_physics.getcollisionbitvalue(\"Player\")"), "64");
  EXPECT_EQ(Eval("_physics.getcollisionbitvalue(\"\")"), "0");
  // A null list gives 0 rather than failing.
  EXPECT_EQ(mPhysics->GetCollisionBitValueList(nullptr), 0u);

  // The full set collapses to "ALL". 0x41 is slots 0 and 6, and slot 10 in 0x401 has no name, so
  // it shows as an empty entry after a comma.
  EXPECT_EQ(mPhysics->GetCollisionBitNames(0x3FFu), "ALL");
  EXPECT_EQ(mPhysics->GetCollisionBitNames(0x41u), "Boundary,Player");
  EXPECT_EQ(mPhysics->GetCollisionBitNames(0u), "");
  EXPECT_EQ(mPhysics->GetCollisionBitNames(0x401u), "Boundary,");  // slot 10 is unnamed

  // Naming slot 12 gives the value 1 << 12 = 4096 and adds it to the full set: 0x3FF | 0x1000 =
  // 0x13FF.
  RunScript("_physics.setcollisionbitname(\"Ghost\", 12);");
  EXPECT_EQ(Eval("_physics.getcollisionbitvalue(\"Ghost\")"), "4096");
  EXPECT_EQ(mPhysics->GetAllCollisionBits(), 0x13FFu);
  // The empty name is what unnamed slots hold: it still names nothing.
  EXPECT_EQ(Eval("_physics.getcollisionbitvaluelist(\"Ghost,,\")"), "4096");
}

// The body's mask methods by category names, as scripts call them.
TEST_F(PhysicsManagerTest, BodyMasksChangeByCategoryNamesFromScripts) {
  Start();
  Body& body = AddSphere(0.0f, 1.0f, 1.0f);
  bind::Table::Root(VM()).SetValue("_body", &body);
  // Traced in order. rem returns the complement of the removed mask and leaves 1023 − 512 = 511.
  // isset is true when any named bit is set: Wall is clear but Door is set. set returns the new
  // value, 64 + 4 = 68. add returns only the added bits, 512, leaving 68 + 512 = 580. The default
  // calls restore 1023, and the cancollide calls behave the same way.
  const std::pair<const char*, const char*> calls[] = {
      {"_body.getcollidebits()", "1023"},
      {"_body.remcollidebits(\"Wall\") == ~512", "true"},
      {"_body.getcollidebits()", "511"},
      {"_body.iscollidebitset(\"Wall\")", "false"},
      {"_body.iscollidebitset(\"Wall,Door\")", "true"},
      {"_body.setcollidebits(\"Player,Enemy\")", "68"},
      {"_body.addcollidebits(\"Wall,\")", "512"},
      {"_body.getcollidebits()", "580"},
      {"_body.setcollidebits(\"\")", "0"},
      {"_body.defaultcollidebits()", "1023"},
      {"_body.setcancollidebits(\"Trigger\")", "256"},
      {"_body.addcancollidebits(\"Nonsense\")", "0"},
      {"_body.iscancollidebitset(\"ALL\")", "true"},
      {"_body.remcancollidebits(\"ALL\") == ~1023", "true"},
      {"_body.getcancollidebits()", "0"},
      {"_body.defaultcancollidebits()", "1023"},
  };
  for (const auto& [call, value] : calls) EXPECT_EQ(Eval(call), value) << call;
  EXPECT_EQ(body.mCollideBits, 0x3FFu);
  bind::Table::Root(VM()).DeleteSlot("_body");
}

TEST_F(PhysicsManagerTest, NamingASlotOutOfRangeLogsAndChangesNothing) {
  Start();
  LogCapture log;
  // Both slots lie outside the valid range; −1 is logged as 4294967295, its unsigned value.
  RunScript("_physics.setcollisionbitname(\"Extra\", 40);");
  RunScript("_physics.setcollisionbitname(\"Extra\", -1);");
  const auto errors = log.Matching("Error setting collision bit");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].text, "Error setting collision bit: 40. Invalid value.");
  EXPECT_EQ(errors[0].level, mrl::LOG_ERROR);
  EXPECT_EQ(errors[1].text, "Error setting collision bit: 4294967295. Invalid value.");
  // After both rejected calls, the full set, the "Extra" lookup and every slot's default name are
  // unchanged.
  EXPECT_EQ(mPhysics->GetAllCollisionBits(), 0x3FFu);
  EXPECT_EQ(mPhysics->GetCollisionBitValue("Extra"), 0u);
  for (unsigned int slot = 0; slot < DefaultCollisionBitNames.size(); ++slot)
    EXPECT_EQ(mPhysics->GetCollisionBitName(slot).GetText(), DefaultCollisionBitNames[slot]);
}

// The step's correction by inverse mass, as the manager runs it: 1 against
// static moves the first by the full depth, 1 against 1 half each, and two
// static bodies stay.
TEST_F(PhysicsManagerTest, TheStepPushesOverlappingBodiesApartByInverseMass) {
  struct Case {
    float firstMass, secondMass;
    float firstX, secondX;  // after the step, from -0.75 and 0.75
  };
  // A mass of 0 acts as static. The spheres overlap by 2 − 1.5 = 0.5. Against a static body, the
  // first moves the whole 0.5, from −0.75 to −1.25. Between equal masses, each moves 0.25.
  const Case cases[] = {{1.0f, 0.0f, -1.25f, 0.75f}, {1.0f, 1.0f, -1.0f, 1.0f}, {0.0f, 0.0f, -0.75f, 0.75f}};
  Start();
  for (const Case& c : cases) {
    // The mass sum, 1, 2 or 0, tells the three cases apart in a failure message.
    SCOPED_TRACE(c.firstMass + c.secondMass);
    Body& first = AddSphere(-0.75f, 1.0f, c.firstMass);
    Body& second = AddSphere(0.75f, 1.0f, c.secondMass);
    Step();
    EXPECT_NEAR(first.mPosition->x, c.firstX, 1e-5f);
    EXPECT_NEAR(second.mPosition->x, c.secondX, 1e-5f);
    // The refresh snapshot was taken before the push, so a pushed body is
    // refreshed again next step.
    EXPECT_EQ(first.mPreviousPosition.x, -0.75f);
    EXPECT_TRUE(first.IsInCurrentContacts(&second));
    EXPECT_TRUE(second.IsInCurrentContacts(&first));
    // Each case's bodies are taken out, so the next case starts with an empty world.
    for (Body* body : {&first, &second}) {
      mPhysics->DetachBody(body);
      EXPECT_TRUE(mPhysics->RemoveBody(body));
    }
  }
}

// OnPostUpdate comes last, once a step, with the frame time; a body that a
// step found moving is in the moved list, the others resting.
TEST_F(PhysicsManagerTest, PostUpdateFollowsTheCorrectionWithTheFrameTime) {
  Start();
  Body& mover = AddSphere(-0.75f, 1.0f, 1.0f);
  Body& post = AddSphere(0.75f, 1.0f, 0.0f);
  struct Listener {
    Body* mover;
    std::vector<float> seen;
    std::vector<float> positions;
    // Records the frame time and the mover's x at the moment OnPostUpdate fires.
    void OnPost(float dt) {
      seen.push_back(dt);
      positions.push_back(mover->mPosition->x);
    }
  } listener{&mover, {}, {}};
  mPhysics->OnPostUpdate.Add<Listener, &Listener::OnPost>(&listener);
  Step(0.25);
  ASSERT_EQ(listener.seen.size(), 1u);
  EXPECT_EQ(listener.seen[0], 0.25f);
  // −1.25 at that moment shows the correction already ran before OnPostUpdate.
  EXPECT_NEAR(listener.positions[0], -1.25f, 1e-5f);
  EXPECT_FALSE(mover.mStatic);

  Step(0.25);
  // The pushed body is refreshed again; the static one never asks.
  EXPECT_FALSE(mover.mStatic);
  // The zero-mass post is expected to be static and listed among the resting bodies after the
  // second step.
  EXPECT_TRUE(post.mStatic);
  const auto& resting = mPhysics->GetRestingBodies();
  EXPECT_NE(std::find(resting.begin(), resting.end(), &post), resting.end());
  mPhysics->OnPostUpdate.Remove<Listener, &Listener::OnPost>(&listener);
}

TEST_F(PhysicsManagerTest, DetachingEmptiesBothContactListsOnBothSidesAndRemovalOnlyTakesListedBodies) {
  Start();
  Body& a = AddSphere(0.0f, 1.0f, 1.0f);
  Body& b = AddSphere(0.5f, 1.0f, 1.0f);
  Body& c = AddSphere(-0.5f, 1.0f, 1.0f);
  Step();
  // After the second step, the previous list is expected to hold the first step's contacts.
  Step();  // contacts in both lists now
  ASSERT_TRUE(a.IsInCurrentContacts(&b));
  ASSERT_FALSE(b.GetPreviousContacts().empty());

  // Detaching a removes it from every contact list on every side and from the grid's nearby
  // results, but not from GetBodies.
  mPhysics->DetachBody(&a);
  for (const Body* body : {&a, &b, &c}) {
    for (const Body* other : body->GetCurrentContacts()) EXPECT_NE(other, &a);
    for (const Body* other : body->GetPreviousContacts()) EXPECT_NE(other, &a);
  }
  EXPECT_TRUE(a.GetCurrentContacts().empty());
  EXPECT_TRUE(a.GetPreviousContacts().empty());
  std::vector<Body*> nearby;
  mPhysics->GetCollisionHandler()->GetNearbyBodies(&b, nearby, 1);
  EXPECT_EQ(std::find(nearby.begin(), nearby.end(), &a), nearby.end());
  EXPECT_EQ(mPhysics->GetBodies().size(), 3u);  // listed until removed

  Body stranger;
  // A body never added, and null, both give false; only a listed body is removed.
  EXPECT_FALSE(mPhysics->RemoveBody(&stranger));
  EXPECT_FALSE(mPhysics->RemoveBody(nullptr));
  EXPECT_TRUE(mPhysics->RemoveBody(&a));
  EXPECT_EQ(mPhysics->GetBodies().size(), 2u);
}

TEST_F(PhysicsManagerTest, RefreshFilesEveryBodyAgain) {
  Start();
  Body& a = AddSphere(0.0f, 0.5f, 0.0f);
  Step();
  // Moved behind the grid's back: only a refresh files it where it is.
  a.mPosition->x = 10.0f;
  Body& probe = AddSphere(10.0f, 0.5f, 0.0f);
  std::vector<Body*> nearby;
  mPhysics->GetCollisionHandler()->GetNearbyBodies(&probe, nearby, 0);
  EXPECT_EQ(std::find(nearby.begin(), nearby.end(), &a), nearby.end());
  RunScript("_physics.refresh();");
  mPhysics->GetCollisionHandler()->GetNearbyBodies(&probe, nearby, 0);
  EXPECT_NE(std::find(nearby.begin(), nearby.end(), &a), nearby.end());
  // The handler is exposed to scripts as a property that is not null.
  EXPECT_EQ(Eval("_physics.collisionhandler != null"), "true");
}

}  // namespace
}  // namespace tvk::test
