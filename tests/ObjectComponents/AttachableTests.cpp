// The attachable: following a target object through the update set, the
// retry by name, destruction with the target, the light it turns and the
// script class. The bone attachment is tested with the animated figure.
#include <cmath>
#include <numbers>
#include <string>

#include "ComponentFixture.h"
#include "Core/OCUpdateDrawHandler.h"
#include "ObjectComponents/Attachable.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Transform.h"
#include "mrl/GameTime.h"

namespace tvk::test {
namespace {

// Compares each axis on its own, so one bad component is reported by name of the axis in the
// failure.
void ExpectNear(const mrl::Vector3<float>& actual, const mrl::Vector3<float>& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Builds the XML for a named Vector3 member; std::to_string writes six decimals, so 1 becomes
// "1.000000", which the loader reads back as 1.
std::string Vector(const char* name, float x, float y, float z) {
  return "<Vector3 name=\"" + std::string(name) + "\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Y\">" + std::to_string(y) + "</Float32><Float32 name=\"Z\">" + std::to_string(z) +
         "</Float32></Vector3>";
}

// Builds the XML for a named Boolean member as "true" or "false".
std::string Flag(const char* name, bool value) {
  return "<Boolean name=\"" + std::string(name) + "\">" + (value ? "true" : "false") + "</Boolean>";
}

// Builds the mTargetName member, the name the Attachable looks its target up by.
std::string Target(const std::string& name) { return "<String name=\"mTargetName\">" + name + "</String>"; }

// A quarter turn about Y: the local Z axis points along world +X.
const Quaternion kQuarterTurnY = Quaternion::CreateFromAngleAxis(static_cast<float>(std::numbers::pi / 2), {0, 1, 0});

// Fixture that builds followers and targets from XML and drives frames through the component
// update handler.
class AttachableTest : public ComponentFixture {
 protected:
  // An object with a Transform at the position and, when given, the
  // Attachable's members (plus more components).
  static mrl::Object* MakeAt(const std::string& name, const mrl::Vector3<float>& position,
                             const std::string& attachable = "", const std::string& more = "") {
    // With no members given, no Attachable component is written at all, which is how plain targets
    // are made.
    const std::string attachment =
        attachable.empty() ? "" : "<Component type=\"Attachable\">" + attachable + "</Component>";
    // Components are written as the Transform first, then the extra ones (such as a Light), then
    // the Attachable last.
    mrl::Object* object = Make(name, "<Object><Component type=\"Transform\">" +
                                         Vector("Position", position.x, position.y, position.z) + "</Component>" +
                                         more + attachment + "</Object>");
    return object;
  }
  // Returns null for a null object, so a lookup that failed does not crash before the assertion on
  // it.
  static OC::Attachable* AttachableOf(const mrl::Object* object) {
    return object ? object->GetComponents().Get<OC::Attachable>() : nullptr;
  }
  // Dereferences the Transform unchecked: only for objects known to still have one.
  static OC::Transform& TransformOf(const mrl::Object* object) {
    return *object->GetComponents().Get<OC::Transform>();
  }
  static mrl::Object* Find(const char* name) { return mrl::ObjectManager::Instance().Get(mrl::Hash(name)); }

  // One frame of the component update set.
  static void Frame() { mrl::Services::Get<OCUpdateDrawHandler>()->Update(mrl::GameTime(0.0, 1.0 / 60.0)); }
};

// The follower is loaded before its target exists, so the attach has to come from the per-frame
// retry by name.
TEST_F(AttachableTest, ALoadedFollowerJoinsTheUpdateSetAndFindsALateTargetOnItsFirstFrame) {
  mrl::Object* box = MakeAt("Box", {0, 0, 0}, Target("Late") + Vector("OffsetPos", 1, 2, 3));
  OC::Attachable* attachable = AttachableOf(box);
  ASSERT_NE(attachable, nullptr);
  EXPECT_TRUE(attachable->IsInUpdateSet());
  // With no "Late" object the frame finds nothing, so the box stays unattached at its loaded
  // position.
  Frame();
  EXPECT_FALSE(attachable->IsAttached());
  ExpectNear(TransformOf(box).mPosition, {0, 0, 0});

  // Target at (5,0,0) plus offset (1,2,3) gives (6,2,3) on the next frame.
  MakeAt("Late", {5, 0, 0});
  Frame();
  EXPECT_TRUE(attachable->IsAttached());
  ExpectNear(TransformOf(box).mPosition, {6, 2, 3});
  // Moving the target to (7,1,0) gives 7+1, 1+2, 0+3 = (8,3,3): the offset is reapplied every
  // frame.
  TransformOf(Find("Late")).mPosition = {7, 1, 0};
  Frame();
  ExpectNear(TransformOf(box).mPosition, {8, 3, 3});
}

TEST_F(AttachableTest, RelativeOffsetsTurnWithTheTargetAndFollowRotDecidesTheOrientation) {
  // Each case sets RelativeRot and FollowRot and gives the box position expected after one frame.
  struct Case {
    bool relativeRot;
    bool followRot;
    mrl::Vector3<float> position;
  };
  const Quaternion ownOrientation = Quaternion::CreateFromAngleAxis(0.3f, {1, 0, 0});
  const Quaternion offsetRot = Quaternion::CreateFromAngleAxis(0.5f, {0, 0, 1});
  // The target at (2,0,0) is turned a quarter about Y, so a relative offset (0,0,1) becomes
  // (1,0,0) and gives (3,0,0), while a fixed one gives (2,0,1); FollowRot does not change the
  // position.
  for (const Case& c : {Case{true, false, {3, 0, 0}}, Case{false, false, {2, 0, 1}}, Case{true, true, {3, 0, 0}}}) {
    SCOPED_TRACE(std::to_string(c.relativeRot) + std::to_string(c.followRot));
    mrl::Object* target = MakeAt("Turner", {2, 0, 0});
    mrl::Object* box = MakeAt("Box", {0, 0, 0},
                              Target("Turner") + Vector("OffsetPos", 0, 0, 1) +
                                  "<Quaternion name=\"OffsetRot\"><Float32 name=\"X\">" + std::to_string(offsetRot.x) +
                                  "</Float32><Float32 name=\"Y\">0</Float32><Float32 name=\"Z\">" +
                                  std::to_string(offsetRot.z) + "</Float32><Float32 name=\"W\">" +
                                  std::to_string(offsetRot.w) + "</Float32></Quaternion>" +
                                  Flag("RelativeRot", c.relativeRot) + Flag("FollowRot", c.followRot));
    // The box's own orientation is set before the frame so the case without FollowRot can show
    // that it was kept.
    TransformOf(box).mOrientation = ownOrientation;
    TransformOf(target).mOrientation = kQuarterTurnY;
    Frame();
    ExpectNear(TransformOf(box).mPosition, c.position);
    // With FollowRot the box takes the target's orientation times the offset rotation, in that
    // order.
    const Quaternion expected = c.followRot ? Quaternion::Multiply(kQuarterTurnY, offsetRot) : ownOrientation;
    // A dot product of 1 between unit quaternions means the same rotation with the same sign.
    EXPECT_NEAR(TransformOf(box).mOrientation.Dot(expected), 1.0f, 1e-5f);
    // Clears the objects between cases so the names "Turner" and "Box" can be made again.
    mrl::ObjectManager::Instance().DestroyAll();
  }
}

TEST_F(AttachableTest, SetFollowFalseLeavesTheUpdateSetAndUpdatePosStillMovesOnce) {
  MakeAt("Target", {1, 0, 0});
  mrl::Object* box = MakeAt("Box", {0, 0, 0}, Target("Target"));
  Expose(box);
  // The component is stored in the script's root slot _cmp so later RunScript calls can reach it.
  ASSERT_TRUE(RunScript("_cmp <- _obj.getAttachable(); _cmp.setfollow(false);"));
  OC::Attachable* attachable = AttachableOf(box);
  EXPECT_FALSE(attachable->IsInUpdateSet());
  // With follow off, the frame leaves the box at (1,0,0), where attaching at load placed it,
  // although the target moved to 4.
  TransformOf(Find("Target")).mPosition = {4, 0, 0};
  Frame();
  ExpectNear(TransformOf(box).mPosition, {1, 0, 0});
  // updatepos places the box once on the target's current position, even while it is out of the
  // update set.
  ASSERT_TRUE(RunScript("_cmp.updatepos();"));
  ExpectNear(TransformOf(box).mPosition, {4, 0, 0});
  // After the single update, a further target move is again ignored by the frame.
  TransformOf(Find("Target")).mPosition = {9, 0, 0};
  Frame();
  ExpectNear(TransformOf(box).mPosition, {4, 0, 0});
  // Turning follow back on rejoins the update set, and the next frame catches up to (9,0,0).
  ASSERT_TRUE(RunScript("_cmp.setfollow(true);"));
  EXPECT_TRUE(attachable->IsInUpdateSet());
  Frame();
  ExpectNear(TransformOf(box).mPosition, {9, 0, 0});
}

// Shutdown takes the component out of the update set but keeps "Follow", so
// a component initialised again follows again.
TEST_F(AttachableTest, ShutdownLeavesTheUpdateSetWithoutClearingFollow) {
  MakeAt("Target", {1, 0, 0});
  OC::Attachable* attachable = AttachableOf(MakeAt("Box", {0, 0, 0}, Target("Target")));
  // Shutdown removes the component from the update set but leaves mFollow set.
  attachable->Shutdown();
  EXPECT_FALSE(attachable->IsInUpdateSet());
  EXPECT_TRUE(attachable->mFollow);
  // Initialise adds it back because mFollow is still true.
  attachable->Initialise();
  EXPECT_TRUE(attachable->IsInUpdateSet());
}

TEST_F(AttachableTest, AFollowerLoadedWithoutFollowStaysOutAndAttachingDoesNotPlaceIt) {
  MakeAt("Target", {1, 0, 0});
  // With Follow false the component attaches at load but never joins the update set.
  mrl::Object* box = MakeAt("Box", {0, 0, 0}, Target("Target") + Flag("Follow", false));
  OC::Attachable* attachable = AttachableOf(box);
  EXPECT_FALSE(attachable->IsInUpdateSet());
  EXPECT_TRUE(attachable->IsAttached());
  // Attaching alone did not move the box: it stays at the origin, not at the target's (1,0,0).
  ExpectNear(TransformOf(box).mPosition, {0, 0, 0});
}

TEST_F(AttachableTest, TheTargetsDestructionDestroysTheFollowerOnlyWhileDeleteWithTargetIsSet) {
  MakeAt("Target", {1, 0, 0});
  MakeAt("Box", {0, 0, 0}, Target("Target"));
  // DeleteWithTarget is on by default, so destroying the target destroys the box as well.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Target"));
  EXPECT_EQ(Find("Box"), nullptr);

  MakeAt("Target", {1, 0, 0});
  // The keeper was placed on the target at (1,0,0) when it attached at load.
  mrl::Object* keeper = MakeAt("Keeper", {0, 0, 0}, Target("Target") + Flag("DeleteWithTarget", false));
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Target"));
  // With DeleteWithTarget false the keeper survives and is detached, and the next frame leaves it
  // at its last place.
  ASSERT_EQ(Find("Keeper"), keeper);
  EXPECT_FALSE(AttachableOf(keeper)->IsAttached());
  Frame();
  ExpectNear(TransformOf(keeper).mPosition, {1, 0, 0});
  // A new object of the name is followed again.
  MakeAt("Target", {-3, 0, 0});
  // The retry by name picks up a new object called "Target" and moves the keeper to (-3,0,0).
  Frame();
  EXPECT_TRUE(AttachableOf(keeper)->IsAttached());
  ExpectNear(TransformOf(keeper).mPosition, {-3, 0, 0});
}

TEST_F(AttachableTest, ScriptsSetDeleteWithTargetAndAnotherObjectsDestructionChangesNothing) {
  MakeAt("Target", {1, 0, 0});
  MakeAt("Bystander", {0, 0, 0});
  mrl::Object* box = MakeAt("Box", {0, 0, 0}, Target("Target"));
  Expose(box);
  // The script setter clears mDeleteWithTarget on the component.
  ASSERT_TRUE(RunScript("_obj.getAttachable().setdeletewithtarget(false);"));
  EXPECT_FALSE(AttachableOf(box)->mDeleteWithTarget);
  // Destroying an object that is not the target must leave the attachment in place.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Bystander"));
  EXPECT_TRUE(AttachableOf(box)->IsAttached());
}

TEST_F(AttachableTest, ATargetThatLosesItsTransformLeavesTheFollowerWhereItIs) {
  mrl::Object* target = MakeAt("Target", {1, 0, 0});
  mrl::Object* box = MakeAt("Box", {0, 0, 0}, Target("Target"));
  // The target is exposed as _other so the script can remove its Transform.
  Expose(target, "_other");
  ASSERT_TRUE(RunScript("_other.removecmp(\"Transform\");"));
  Frame();
  // With no Transform on the target there is nothing to read, so the box keeps (1,0,0) and stays
  // attached.
  ExpectNear(TransformOf(box).mPosition, {1, 0, 0});
  EXPECT_TRUE(AttachableOf(box)->IsAttached());
}

TEST_F(AttachableTest, LightFollowTurnsTheOwnLightAlongTheFollowedZAxis) {
  // An empty Light component; LightFollow turns its mDir.
  const std::string light = "<Component type=\"Light\"></Component>";
  for (const bool followRot : {false, true}) {
    SCOPED_TRACE(followRot);
    mrl::Object* target = MakeAt("Target", {0, 0, 0});
    // The OffsetRot of (0, 0.7071068, 0, 0.7071068) is a second quarter turn about Y, applied only
    // when FollowRot is set.
    mrl::Object* lamp = MakeAt("Lamp", {0, 0, 0}, Target("Target") + Flag("LightFollow", true) + Flag("FollowRot", followRot) +
                                                     "<Quaternion name=\"OffsetRot\"><Float32 name=\"X\">0</Float32>"
                                                     "<Float32 name=\"Y\">0.7071068</Float32><Float32 name=\"Z\">0</Float32>"
                                                     "<Float32 name=\"W\">0.7071068</Float32></Quaternion>",
                               light);
    TransformOf(target).mOrientation = kQuarterTurnY;
    Frame();
    // A quarter turn points Z along +X; the offset's second quarter turn
    // along −Z.
    const mrl::Vector3<float> expected = followRot ? mrl::Vector3<float>{0, 0, -1} : mrl::Vector3<float>{1, 0, 0};
    // The light's direction is the followed Z axis itself, not its negation.
    ExpectNear(lamp->GetComponents().Get<OC::Light>()->mDir, expected, 1e-5f);
    mrl::ObjectManager::Instance().DestroyAll();
  }
}

TEST_F(AttachableTest, ScriptsAttachToObjectsAndReadTheTarget) {
  MakeAt("First", {1, 0, 0});
  MakeAt("Second", {2, 0, 0});
  mrl::Object* box = MakeAt("Box", {0, 0, 0});
  Expose(box);
  // Adds an Attachable at run time with a (0,1,0) offset, kept in _cmp for the calls below.
  ASSERT_TRUE(RunScript("_cmp <- _obj.addAttachable(); local v = mrl.Vector3f(); v.Y = 1; _cmp.offset = v;"));
  // No object is named "Nobody", so attachtoobject returns false.
  EXPECT_FALSE(Evaluate<bool>("_cmp.attachtoobject(\"Nobody\")", true));
  EXPECT_TRUE(Evaluate<bool>("_cmp.attachtoobject(\"First\")"));
  // Attaching places the box at once: the target at (1,0,0) plus the offset (0,1,0).
  ExpectNear(TransformOf(box).mPosition, {1, 1, 0});
  EXPECT_EQ(Evaluate<std::string>("_cmp.gettargetname()"), "First");
  // Passing false as the second argument attaches and places the box but takes it out of the
  // update set.
  EXPECT_TRUE(Evaluate<bool>("_cmp.attachtoobject(\"Second\", false)"));
  ExpectNear(TransformOf(box).mPosition, {2, 1, 0});
  EXPECT_FALSE(AttachableOf(box)->IsInUpdateSet());
  // A name set while no object has it is taken up once one does.
  ASSERT_TRUE(RunScript("_cmp.setfollow(true); _cmp.settarget(\"Third\");"));
  EXPECT_FALSE(AttachableOf(box)->IsAttached());
  MakeAt("Third", {3, 0, 0});
  Frame();
  ExpectNear(TransformOf(box).mPosition, {3, 1, 0});
}

// The update tries again every frame; the line is written once.
TEST_F(AttachableTest, AnUnknownTypeIsLoggedOnceAndAttachesNothing) {
  MakeAt("Target", {1, 0, 0});
  LogCapture log;
  // Type 7 is not a known follower type, and Follow keeps the component in the update set so each
  // frame tries again.
  OC::Attachable* attachable = AttachableOf(
      MakeAt("Box", {0, 0, 0},
             Target("Target") + "<AttachableType name=\"mAttachableType\">7</AttachableType>" + Flag("Follow", true)));
  ASSERT_TRUE(attachable->IsInUpdateSet());
  // Three frames try three times, yet the error line is expected only once.
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_FALSE(attachable->IsAttached());
  const auto lines = log.Matching("Unknown follower type!");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
}

TEST_F(AttachableTest, MembersAreWrittenInOrderAndReadBack) {
  // Type 1 is read back as kAttachBone; FollowRot is left at its default, which the copy shows as
  // false.
  mrl::Object* box = MakeAt("Box", {0, 0, 0},
                            "<AttachableType name=\"mAttachableType\">1</AttachableType>" + Target("Hero") +
                                "<String name=\"mSecondaryName\">Hand_R</String>" + Vector("OffsetPos", 1, 2, 3) +
                                Flag("RelativeRot", true) + Flag("LightFollow", true) + Flag("Follow", false) +
                                Flag("DeleteWithTarget", false));
  // The written XML is loaded under a new name after DestroyAll, so the copy cannot attach to
  // anything left over from the original.
  const std::string written = Written(*box);
  mrl::ObjectManager::Instance().DestroyAll();
  const OC::Attachable* copy = AttachableOf(Make("Copy", written));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->mAttachableType, kAttachBone);
  EXPECT_EQ(copy->mTargetName, "Hero");
  EXPECT_EQ(copy->mSecondaryName, "Hand_R");
  ExpectNear(copy->mOffsetPos, {1, 2, 3});
  EXPECT_TRUE(copy->mRelativeRot && copy->mLightFollow);
  EXPECT_FALSE(copy->mFollowRot || copy->mFollow || copy->mDeleteWithTarget);
  // Checks that members are written in a fixed order: the type before the target name.
  EXPECT_LT(written.find("mAttachableType"), written.find("mTargetName"));
  // The trailing quote keeps "FollowRot" from matching, so this checks a name ending in Follow
  // comes before DeleteWithTarget.
  EXPECT_LT(written.find("Follow\""), written.find("DeleteWithTarget"));
}

// A level unload destroys target and follower in one sweep: the follower's
// own destruction asked for from the destroy event is folded in.
TEST_F(AttachableTest, DestroyingEverythingAtOnceIsClean) {
  // The follower is made before its target; the frame then attaches it by name.
  MakeAt("Box", {0, 0, 0}, Target("Target"));
  MakeAt("Target", {1, 0, 0});
  Frame();
  // Target and follower die in the same sweep, and the follower's destruction asked for by the
  // target's destroy event must not leave an object behind.
  mrl::ObjectManager::Instance().DestroyAll();
  EXPECT_EQ(mrl::ObjectManager::Instance().GetObjectCount(), 0u);
  // A frame after the sweep must not touch the destroyed follower.
  Frame();
}

}  // namespace
}  // namespace tvk::test
