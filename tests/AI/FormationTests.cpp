// The formation manager: the leader it makes and drops, the ring of slots,
// renumbering, halting near the player, and units or leaders that others
// destroy.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "PathFixture.h"
#include "AI/FormationManager.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/Pathfinder.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Transform.h"
#include "Physics/Body.h"
#include "Tools/ScriptBindings.h"
#include "mrl/FileSystem.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

using Vec3 = mrl::Vector3<float>;

// The leader's Physics (mass 1, sphere radius 0.3) and Pathfinder parts, without a Transform, so
// cases can build templates that have a Transform or lack one.
const char* const kLeaderParts =
    "<Component type=\"Physics\"><Float32 name=\"Mass\">1</Float32><CollisionType name=\"Type\">1</CollisionType>"
    "<Float32 name=\"SphereRadius\">0.3</Float32></Component>"
    "<Component type=\"Pathfinder\"/>";

// On the path fixture's 16 × 16 level, so the leader's requests queue.
class FormationTest : public PathFixture {
 protected:
  // Every test starts with a complete leader template registered and the manager bound to the
  // script root as _formations, which AddThroughScript and the removeunit script rely on.
  void SetUp() override {
    PathFixture::SetUp();
    mManager = mrl::Services::Get<FormationManager>();
    ASSERT_NE(mManager, nullptr);
    SetLeaderTemplate(std::string("<Component type=\"Transform\"/>") + kLeaderParts);
    BindServiceToScript("_formations", mManager);
  }
  void TearDown() override {
    // The slot is deleted before the fixture tears down, so the script root no longer refers to
    // the manager after the test.
    bind::Table::Root(VM()).DeleteSlot("_formations");
    PathFixture::TearDown();
  }

  // The manager finds its template through the FormationManager::kLeaderResource hash, so this
  // points that resource at a freshly written objects/leader.xml.
  void SetLeaderTemplate(const std::string& components) {
    const std::string path = Write("objects/leader.xml", "<Object>" + components + "</Object>");
    mrl::FileSystem::Instance().AddResource(mrl::Hash(FormationManager::kLeaderResource), path);
  }

  // The object holds only what PositionXml gives; the tests read that as its Transform and pass it
  // to AddUnit.
  static mrl::Object* Unit(const std::string& name, const Vec3& position) {
    return Make(name, "<Object>" + PositionXml(position) + "</Object>");
  }
  static OC::Transform* TransformOf(mrl::Object* object) { return object->GetComponents().Get<OC::Transform>(); }
  // Added through the script class, as the game's scripts add them.
  static bool AddThroughScript(mrl::Object* unit) {
    // Expose makes the unit readable as _obj, so the script can hand its Transform to addunit.
    Expose(unit);
    return Evaluate<bool>("_formations.addunit(_obj.getTransform())", false);
  }
  // Looked up by name in the object manager rather than asked of the formation manager, so tests
  // can check that both agree and can see an object of that name that the manager did not make.
  static mrl::Object* Leader() { return mrl::ObjectManager::Instance().Get(mrl::Hash(FormationManager::kLeaderName)); }
  // Dereferenced unchecked: call only while a leader exists with a Pathfinder.
  static OC::Pathfinder& LeaderPathfinder() { return *Leader()->GetComponents().Get<OC::Pathfinder>(); }
  static Body& LeaderBody() { return *Leader()->GetComponents().Get<OC::Physics>()->GetBody(); }
  // One frame of 1/60 s per call.
  void Update() { mManager->Update(mrl::GameTime(0.0, 1.0 / 60.0)); }

  // Units in the manager's order as name:slot pairs, e.g. "U1:0,U2:1"; an empty string when there
  // are none.
  std::string Slots() const {
    std::string text;
    for (const FormationUnit& unit : mManager->GetUnits())
      text += (text.empty() ? "" : ",") + unit.object.GetText() + ":" + std::to_string(unit.slot);
    return text;
  }

  FormationManager* mManager = nullptr;
};

TEST_F(FormationTest, TheFirstUnitBringsTheLeaderToItsPosition) {
  ASSERT_TRUE(AddThroughScript(Unit("U1", {5.0f, 0.0f, 7.0f})));
  ASSERT_NE(Leader(), nullptr);
  EXPECT_EQ(Leader(), mManager->GetLeader());
  EXPECT_EQ(TransformOf(Leader())->mPosition, Vec3(5.0f, 0.0f, 7.0f));
  // With one slot the radius is 0, not 0.2 / sin(pi), so the centre and the unit's slot coincide.
  EXPECT_EQ(mManager->GetFormation().Centre(), Vec3(5.0f, 0.0f, 7.0f));
  EXPECT_EQ(mManager->GetFormation().mSlotCount, 1u);
  EXPECT_EQ(mManager->GetFormation().mRadius, 0.0f);
  // A second unit joins the same leader.
  ASSERT_TRUE(AddThroughScript(Unit("U2", {1.0f, 0.0f, 1.0f})));
  // The leader stays at the first unit's position; later units do not move it.
  EXPECT_EQ(TransformOf(Leader())->mPosition, Vec3(5.0f, 0.0f, 7.0f));
  EXPECT_EQ(Slots(), "U1:0,U2:1");
}

TEST_F(FormationTest, SlotsLieOnARingWhoseChordIsTwiceTheSpacing) {
  DefensiveCircle circle;
  circle.mSlotCount = 2;
  const FormationSlot first = circle.GetSlot(0);
  const FormationSlot second = circle.GetSlot(1);
  // Two slots: 0.2 / sin(pi / 2) = 0.2, so they lie at x = 0.2 and x = -0.2, a chord of 0.4.
  EXPECT_FLOAT_EQ(circle.mRadius, 0.2f);
  EXPECT_FLOAT_EQ(first.position.x, 0.2f);
  EXPECT_FLOAT_EQ(first.position.z, 0.0f);
  EXPECT_FLOAT_EQ(second.position.x, -0.2f);
  EXPECT_NEAR(second.position.z, 0.0f, 1e-6f);
  // The radius for n slots is 0.2 / sin(pi / n): 0.4 for six.
  for (mrl::Uint32 count : {3u, 4u, 6u}) {
    circle.mSlotCount = count;
    // The radius is read after a GetSlot call, which brings mRadius up to date with the new
    // mSlotCount. For 3, 4 and 6 slots it is about 0.231, 0.283 and 0.4.
    circle.GetSlot(0);
    EXPECT_NEAR(circle.mRadius, 0.2f / std::sin(3.14159265f / static_cast<float>(count)), 1e-6f) << count;
    const FormationSlot last = circle.GetSlot(count - 1);
    EXPECT_NEAR(std::hypot(last.position.x, last.position.z), circle.mRadius, 1e-6f) << count;
  }
  // The mean of a full ring is its centre.
  Formation::UnitList units;
  // Null objects and default hashes: only the slot numbers matter to AverageSlot here.
  for (mrl::Uint32 slot = 0; slot < 6; ++slot) units.push_back({nullptr, mrl::Hash(), slot});
  const FormationSlot mean = circle.AverageSlot(units);
  EXPECT_NEAR(mean.position.x, 0.0f, 1e-6f);
  EXPECT_NEAR(mean.position.z, 0.0f, 1e-6f);
}

TEST_F(FormationTest, RemovingAUnitRenumbersTheOthersAndTheLastTakesTheLeader) {
  mrl::Object* first = Unit("U1", {0.0f, 0.0f, 0.0f});
  mrl::Object* second = Unit("U2", {1.0f, 0.0f, 0.0f});
  mrl::Object* third = Unit("U3", {2.0f, 0.0f, 0.0f});
  for (mrl::Object* unit : {first, second, third}) ASSERT_TRUE(mManager->AddUnit(TransformOf(unit)));
  EXPECT_EQ(mManager->GetFormation().mSlotCount, 3u);

  Expose(first);
  ASSERT_TRUE(RunScript("_formations.removeunit(_obj.getTransform());"));
  // U1 leaves and U2 and U3 move down from slots 1 and 2 to 0 and 1.
  EXPECT_EQ(Slots(), "U2:0,U3:1");
  EXPECT_EQ(mManager->GetFormation().mSlotCount, 2u);
  EXPECT_FLOAT_EQ(mManager->GetFormation().mRadius, 0.2f);
  // A Transform not in the formation changes nothing; the removed unit's
  // object stays.
  mManager->RemoveUnit(TransformOf(first));
  EXPECT_EQ(Slots(), "U2:0,U3:1");
  EXPECT_NE(mrl::ObjectManager::Instance().Get(mrl::Hash("U1")), nullptr);

  mManager->RemoveUnit(TransformOf(second));
  ASSERT_NE(Leader(), nullptr);
  mManager->RemoveUnit(TransformOf(third));
  // Removing the last unit destroys the leader object itself, not only the manager's pointer to
  // it.
  EXPECT_EQ(Leader(), nullptr);
  EXPECT_EQ(mManager->GetLeader(), nullptr);

  // A new first unit brings a new leader to its own position.
  ASSERT_TRUE(mManager->AddUnit(TransformOf(third)));
  ASSERT_NE(Leader(), nullptr);
  EXPECT_EQ(TransformOf(Leader())->mPosition, Vec3(2.0f, 0.0f, 0.0f));
}

TEST_F(FormationTest, TheLeaderWalksTowardsThePlayerUntilItIsWithinTwoAndAHalfRadii) {
  for (int index = 0; index < 6; ++index)
    ASSERT_TRUE(mManager->AddUnit(TransformOf(Unit("U" + std::to_string(index), {0.0f, 0.0f, 0.0f}))));
  // Six slots give radius 0.4, so the halting distance of 2.5 radii is exactly 1.0.
  EXPECT_FLOAT_EQ(mManager->GetFormation().mRadius, 0.4f);
  // The player is 1.1 away, beyond 1.0, so the leader must keep walking.
  mrl::Object* player = Make(PlayerObjectName.GetText(), "<Object>" + PositionXml({0.0f, 0.0f, 1.1f}) + "</Object>");
  ASSERT_NE(player, nullptr);

  // Farther than 1.0: a path towards the player is asked for every frame.
  PathEventRecorder requests(LeaderPathfinder());
  Update();
  Update();
  // Two frames give two requests: the path is asked for again on each frame, not only once.
  EXPECT_EQ(requests.Joined(), "requested, requested");
  EXPECT_NE(LeaderPathfinder().mFlags & OC::Pathfinder::kQueued, 0u);
  EXPECT_EQ(LeaderPathfinder().GetRequestRecord().mGoalPosition, Vec3(0.0f, 0.0f, 1.1f));

  // Within 1.0: the leader's body is stopped and its path dropped, every frame.
  TransformOf(player)->mPosition = {0.0f, 0.0f, 0.9f};
  for (int frame = 0; frame < 2; ++frame) {
    // Motion is set again before each frame, so each frame's Update is shown to zero it.
    LeaderBody().mVelocity = {1.0f, 0.0f, 2.0f};
    LeaderBody().mAcceleration = {3.0f, 0.0f, 0.0f};
    Update();
    EXPECT_EQ(LeaderBody().mVelocity, Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(LeaderBody().mAcceleration, Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(LeaderPathfinder().mFlags & OC::Pathfinder::kQueued, 0u);
  }
  // While halted, no further paths are requested.
  EXPECT_EQ(requests.Joined(), "requested, requested");
  EXPECT_EQ(mManager->GetFormation().Centre(), TransformOf(Leader())->mPosition);
}

TEST_F(FormationTest, UnitsAndLeadersThatOthersDestroyAreDroppedNeverRead) {
  mrl::Object* first = Unit("U1", {0.0f, 0.0f, 0.0f});
  mrl::Object* second = Unit("U2", {0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(mManager->AddUnit(TransformOf(first)));
  ASSERT_TRUE(mManager->AddUnit(TransformOf(second)));
  Make(PlayerObjectName.GetText(), "<Object>" + PositionXml({8.0f, 0.0f, 0.0f}) + "</Object>");

  // The leader goes with a level unload: the formation goes on without it.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash(FormationManager::kLeaderName));
  // The destroyed leader is noticed on the next Update, not at the moment of destruction.
  Update();
  EXPECT_EQ(mManager->GetLeader(), nullptr);
  EXPECT_EQ(Slots(), "U1:0,U2:1");

  // A unit destroyed by others leaves the formation; the rest renumber.
  mrl::ObjectManager::Instance().Destroy(first);
  Update();
  EXPECT_EQ(Slots(), "U2:0");
  EXPECT_EQ(mManager->GetFormation().mSlotCount, 1u);

  // A unit whose Transform was removed is no unit any more either; the
  // formation is then empty, and the next unit brings a new leader.
  second->GetComponents().Remove<OC::Transform>();
  Update();
  EXPECT_EQ(Slots(), "");
  // With the formation empty, this unit is the first again and brings a leader to (3, 0, 3)'s
  // position (3, 0, 0).
  ASSERT_TRUE(mManager->AddUnit(TransformOf(Unit("U3", {3.0f, 0.0f, 0.0f}))));
  ASSERT_NE(mManager->GetLeader(), nullptr);
  EXPECT_EQ(TransformOf(Leader())->mPosition, Vec3(3.0f, 0.0f, 0.0f));

  // Every unit destroyed at once (a level unload) takes the leader along.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("U3"));
  Update();
  EXPECT_EQ(Leader(), nullptr);
}

TEST_F(FormationTest, ALeaderThatCannotBeMadeOrCannotMoveIsLoggedOnceAndTheFormationGoesOn) {
  struct Case {
    const char* label;
    std::string leaderTemplate;  // empty: no such resource
    bool nameTaken;              // another object already has the leader's name
    const char* logged;
  };
  const std::string complete = std::string("<Component type=\"Transform\"/>") + kLeaderParts;
  // "no resource" names all three missing parts; "no Pathfinder" has a Transform from PositionXml
  // and a Physics.
  const Case cases[] = {
      {"no resource", "", false, "lacks a Transform a Physics a Pathfinder"},
      {"no Pathfinder", PositionXml({}) + "<Component type=\"Physics\"/>", false, "lacks a Pathfinder"},
      {"no Transform", kLeaderParts, false, "lacks a Transform"},
      {"the name taken", complete, true, "could not be made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clearing the resources keeps one case's template out of the next.
    mrl::FileSystem::Instance().ClearResources();
    if (!c.leaderTemplate.empty()) SetLeaderTemplate(c.leaderTemplate);
    mrl::Object* other = c.nameTaken ? Unit(FormationManager::kLeaderName, {0.0f, 0.0f, 0.0f}) : nullptr;
    LogCapture log;
    mrl::Object* first = Unit(std::string("A") + c.label, {1.0f, 0.0f, 1.0f});
    mrl::Object* second = Unit(std::string("B") + c.label, {2.0f, 0.0f, 1.0f});
    // Adding units succeeds even though no leader can be made.
    EXPECT_TRUE(mManager->AddUnit(TransformOf(first)));
    EXPECT_TRUE(mManager->AddUnit(TransformOf(second)));
    Make(PlayerObjectName.GetText(), "<Object>" + PositionXml({8.0f, 0.0f, 0.0f}) + "</Object>");
    Update();
    Update();
    // Two frames, yet the error is logged only once.
    ASSERT_EQ(log.Matching(c.logged).size(), 1u);
    EXPECT_EQ(log.Matching(c.logged)[0].level, mrl::LOG_ERROR);
    EXPECT_EQ(mManager->GetLeader(), nullptr);
    // Leader() finds the other object or nothing: the manager neither made a leader nor adopted
    // the object that has the name.
    EXPECT_EQ(Leader(), other);
    EXPECT_EQ(mManager->GetUnits().size(), 2u);
    mManager->RemoveUnit(TransformOf(first));
    mManager->RemoveUnit(TransformOf(second));
    // Another object of the leader's name is never taken for the leader.
    EXPECT_EQ(Leader(), other);
    // With no leader nothing moves them: the other object stays at the origin and the first unit
    // at (1, 0, 1).
    EXPECT_EQ(TransformOf(other ? other : first)->mPosition, other ? Vec3() : Vec3(1.0f, 0.0f, 1.0f));
    // The player, and the other object when there is one, are destroyed so the next case starts
    // without them.
    mrl::ObjectManager::Instance().Destroy(PlayerObjectName);
    if (other) mrl::ObjectManager::Instance().Destroy(other);
  }
}

TEST_F(FormationTest, ALeaderThatLosesAPartLaterIsLoggedOnceAndLeftAlone) {
  ASSERT_TRUE(mManager->AddUnit(TransformOf(Unit("U1", {0.0f, 0.0f, 0.0f}))));
  Make(PlayerObjectName.GetText(), "<Object>" + PositionXml({8.0f, 0.0f, 0.0f}) + "</Object>");
  // The part is taken away after the leader has been made and has worked.
  Leader()->GetComponents().Remove<OC::Pathfinder>();
  LogCapture log;
  for (int frame = 0; frame < 3; ++frame) Update();
  // Three frames with the part missing, one log entry.
  EXPECT_EQ(log.Matching("lacks a Pathfinder").size(), 1u);
  // The leader is left in place, not destroyed.
  EXPECT_NE(Leader(), nullptr);
}

TEST_F(FormationTest, ScriptsCannotAddANullUnit) {
  LogCapture log;
  EXPECT_FALSE(Evaluate<bool>("_formations.addunit(null)", true));
  EXPECT_TRUE(log.Contains("addunit needs the Transform of an object", mrl::LOG_ERROR));
  EXPECT_TRUE(mManager->GetUnits().empty());
  // A refused unit brings no leader.
  EXPECT_EQ(Leader(), nullptr);
}

}  // namespace
}  // namespace tvk::test
