// The attachable on a bone of an animated model: placed at the bone's world
// position under the model's "Offset" and scale, turned with the bone, and
// refusing bones and targets it cannot follow with the names in the log.
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "../SceneFixture.h"
#include "AnimFileWriter.h"
#include "Core/OCUpdateDrawHandler.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/Attachable.h"
#include "ObjectComponents/Transform.h"

namespace tvk::test {
namespace {

using OC::AnimationController;

// Compares each axis on its own within an absolute tolerance, 1e-4 unless one is given.
void ExpectNear(const mrl::Vector3<float>& actual, const mrl::Vector3<float>& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Quarter turns of π/2: the figure is turned by the one about Y and the bent bone by the one about
// X.
const Quaternion kQuarterTurnY = Quaternion::CreateFromAngleAxis(static_cast<float>(std::numbers::pi / 2), {0, 1, 0});
const Quaternion kQuarterTurnX = Quaternion::CreateFromAngleAxis(static_cast<float>(std::numbers::pi / 2), {1, 0, 0});

// A pose held for a second: the root where it is, "Upper" one unit up and
// a quarter turn about X.
tools::AnimFileWriter BentPose() {
  using Key = tools::AnimFileWriter::Key;
  // The turn's parts in w, x, y, z order for the writer's key.
  const std::array<float, 4> bent = {kQuarterTurnX.w, kQuarterTurnX.x, kQuarterTurnX.y, kQuarterTurnX.z};
  tools::AnimFileWriter clip;
  clip.mDuration = 1.0f;
  // Track 0 holds two default keys and track 1 the raised, bent keys. Both keys of each track are
  // equal, so any time in the second gives the same pose.
  clip.mTracks = {{Key{0.0f}, Key{1.0f}}, {Key{0.0f, {0, 1, 0}, bent}, Key{1.0f, {0, 1, 0}, bent}}};
  clip.mBoxMin = {-1, 0, -1};
  clip.mBoxMax = {1, 2, 1};
  return clip;
}

// Builds a Vector3 member as the object XML reads it; std::to_string writes six decimals, so 1
// becomes "1.000000".
std::string Vector3Member(const char* name, float x, float y, float z) {
  return "<Vector3 name=\"" + std::string(name) + "\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Y\">" + std::to_string(y) + "</Float32><Float32 name=\"Z\">" + std::to_string(z) +
         "</Float32></Vector3>";
}

// A point placed by a matrix (rows: the axes, then the position).
mrl::Vector3f Place(const mrl::Matrix4& matrix, const mrl::Vector3f& point) {
  // Rows 0 to 2 act as the transformed axes and row 3 as the translation, so the point (0,0,1)
  // maps to row 2 plus row 3.
  return matrix.GetRow3(0) * point.x + matrix.GetRow3(1) * point.y + matrix.GetRow3(2) * point.z + matrix.GetRow3(3);
}

class AttachableBoneTest : public SceneFixture {
 protected:
  // Writes the skinned column mesh and the pose clip into the fixture's folder and registers them
  // by name before any figure's Model or controller asks for them.
  void SetUp() override {
    SceneFixture::SetUp();
    ASSERT_TRUE(tools::MeshFileWriter::SkinnedColumn().Write((mFolder / kColumnMesh).string()));
    Register(kColumnMesh);
    ASSERT_TRUE(BentPose().Write((mFolder / kPoseAnim).string()));
    Register(kPoseAnim);
  }

  // The figure at (2, 0, 3), turned a quarter about Y and scaled by 2, its
  // model lifted by "Offset" (0, 0.5, 0), holding the bent pose.
  AnimationController* MakeFigure(const std::string& name = "Figure", bool withController = true) {
    // The XML sets the position and a uniform scale of 2; the quarter turn about Y is set on the
    // Transform afterwards.
    mrl::Object* figure =
        Make(name, "<Object><Component type=\"Transform\">" + Position(2, 0, 3) +
                       "<Vector3 name=\"Scale\"><Float32 name=\"X\">2</Float32><Float32 name=\"Y\">2</Float32>"
                       "<Float32 name=\"Z\">2</Float32></Vector3></Component><Component type=\"Model\">"
                       "<Boolean name=\"IsDynamic\">true</Boolean><String name=\"MeshFile\">" +
                       std::string(kColumnMesh) +
                       "</String><Vector3 name=\"Offset\"><Float32 name=\"X\">0</Float32><Float32 name=\"Y\">0.5"
                       "</Float32><Float32 name=\"Z\">0</Float32></Vector3></Component>" +
                       (withController ? "<Component type=\"AnimationController\"/>" : "") + "</Object>");
    figure->GetComponents().Get<OC::Transform>()->mOrientation = kQuarterTurnY;
    auto* controller = figure->GetComponents().Get<OC::AnimationController>();
    // A figure built without the controller returns null, which the tests use for a target with a
    // Model but no controller.
    if (!controller) return nullptr;
    EXPECT_TRUE(controller->RegisterAnimation("Bent", kPoseAnim, 1.0f, 1.0f));
    EXPECT_TRUE(controller->Run("Bent", -1, false, 0, 1));
    // Advancing a quarter second gives the controller a pose to read bones from; because the pose
    // is held, the exact time does not matter.
    controller->UpdateAnimation(0.25f, true);
    return controller;
  }

  // A follower of the figure's bone "Upper" with the members given.
  static mrl::Object* MakeFollower(const std::string& members, const std::string& bone = "Upper") {
    // Type 1, with the target's name and the bone's name in mSecondaryName; the extra members are
    // placed inside the Attachable element.
    return Make("Sword", "<Object><Component type=\"Transform\"/><Component type=\"Attachable\">"
                         "<AttachableType name=\"mAttachableType\">1</AttachableType>"
                         "<String name=\"mTargetName\">Figure</String><String name=\"mSecondaryName\">" +
                             bone + "</String>" + members + "</Component></Object>");
  }
  // Dereferences without a check, so the object must have a Transform.
  static OC::Transform& TransformOf(const mrl::Object* object) { return *object->GetComponents().Get<OC::Transform>(); }

  static constexpr const char* kColumnMesh = "column.mdl";
  static constexpr const char* kPoseAnim = "pose.anim";
};

TEST_F(AttachableBoneTest, WithoutRelativeRotTheFollowerSitsAtTheBonesWorldPositionPlusTheOffset) {
  AnimationController* controller = MakeFigure();
  ASSERT_TRUE(controller && controller->HasPose());
  mrl::Object* sword = MakeFollower(Vector3Member("OffsetPos", 1, 0, 0) + "<Boolean name=\"Follow\">false</Boolean>");
  const OC::Attachable* attachable = sword->GetComponents().Get<OC::Attachable>();
  EXPECT_TRUE(attachable->IsAttached());
  // A bone attachment always follows.
  EXPECT_TRUE(attachable->mFollow && attachable->IsInUpdateSet());
  // The bone lies on the figure's up axis, so the quarter turn about Y leaves its x and z at the
  // figure's 2 and 3.
  const mrl::Vector3f bone = controller->GetBoneWorldPos("Upper");
  // Up the figure's scaled model: 2 × (0.5 + 1) above its feet.
  ExpectNear(bone, {2, 3, 3});
  // Without RelativeRot the offset (1,0,0) is added in world axes, turned by neither the figure
  // nor the bone, and the orientation stays identity.
  ExpectNear(TransformOf(sword).mPosition, bone + mrl::Vector3f{1, 0, 0});
  EXPECT_EQ(TransformOf(sword).mOrientation, Quaternion::IDENTITY);
}

TEST_F(AttachableBoneTest, WithRelativeRotTheOffsetAndOrientationTurnWithTheBone) {
  AnimationController* controller = MakeFigure();
  ASSERT_NE(controller, nullptr);
  mrl::Object* sword = MakeFollower(Vector3Member("OffsetPos", 0, 0, 1) + "<Boolean name=\"RelativeRot\">true</Boolean>");
  const mrl::Matrix4 boneWorld = controller->GetBoneWorldMatrix(controller->GetBoneIndex("Upper"));
  // With RelativeRot the offset (0,0,1) is placed through the bone's world matrix, so it turns
  // with both the figure and the bone.
  ExpectNear(TransformOf(sword).mPosition, Place(boneWorld, {0, 0, 1}));
  // The figure's turn composed with the bone's bend; |dot| near 1 is the test because q and −q are
  // the same rotation.
  const Quaternion expected = Quaternion::Multiply(kQuarterTurnY, kQuarterTurnX);
  EXPECT_NEAR(std::abs(TransformOf(sword).mOrientation.Dot(expected)), 1.0f, 1e-5f);
}

TEST_F(AttachableBoneTest, TheFollowerMovesWithTheFigureEveryFrame) {
  MakeFigure();
  mrl::Object* sword = MakeFollower("");
  // Moves the figure to (-4, 1, 0) and runs one 60 Hz update; the bone is still 3 above the feet,
  // so the sword must reach (-4, 4, 0).
  TransformOf(mrl::ObjectManager::Instance().Get(mrl::Hash("Figure"))).mPosition = {-4, 1, 0};
  mrl::Services::Get<OCUpdateDrawHandler>()->Update(mrl::GameTime(0.0, 1.0 / 60.0));
  ExpectNear(TransformOf(sword).mPosition, {-4, 4, 0});
}

// The update retries a failed attach every frame; the log says it once.
TEST_F(AttachableBoneTest, AFollowerThatCannotAttachLogsEachCauseOnce) {
  struct Case {
    const char* target;
    const char* bone;
    const char* line;
  };
  // One target lacks the bone and the other the controller. Each pass remakes both figures and
  // ends with DestroyAll, so the names are free for the next pass.
  for (const Case& c : {Case{"Figure", "Tail", "Could not find bone: Tail"},
                        Case{"Statue", "Upper", "does not have an animation controller"}}) {
    SCOPED_TRACE(c.line);
    MakeFigure();
    MakeFigure("Statue", false);
    LogCapture log;
    mrl::Object* sword = Make("Sword", "<Object><Component type=\"Transform\"/><Component type=\"Attachable\">"
                                       "<AttachableType name=\"mAttachableType\">1</AttachableType>"
                                       "<String name=\"mTargetName\">" + std::string(c.target) +
                                           "</String><String name=\"mSecondaryName\">" + c.bone +
                                           "</String><Boolean name=\"Follow\">true</Boolean></Component></Object>");
    ASSERT_TRUE(sword->GetComponents().Get<OC::Attachable>()->IsInUpdateSet());
    // Three frames of retries must still leave exactly one matching line.
    for (int frame = 0; frame < 3; ++frame)
      mrl::Services::Get<OCUpdateDrawHandler>()->Update(mrl::GameTime(0.0, 1.0 / 60.0));
    EXPECT_EQ(log.Matching(c.line).size(), 1u);
    mrl::ObjectManager::Instance().DestroyAll();
  }
}

TEST_F(AttachableBoneTest, BonesAndTargetsThatCannotBeFollowedAreRefusedWithTheirNames) {
  MakeFigure();
  MakeFigure("Statue", false);
  // "Bare" has only a Transform, with no Model or controller, and is exposed as _other.
  Expose(Make("Bare", "<Object><Component type=\"Transform\"/></Object>"), "_other");
  mrl::Object* sword = Make("Sword", "<Object><Component type=\"Transform\"/><Component type=\"Attachable\"/></Object>");
  Expose(sword);
  // Binds the sword's Attachable to _cmp for the calls below.
  ASSERT_TRUE(RunScript("_cmp <- _obj.getAttachable();"));
  LogCapture log;
  EXPECT_FALSE(Evaluate<bool>("_cmp.attachtobonename(\"Figure\", \"Tail\")", true));
  EXPECT_TRUE(log.Contains("Could not find bone: Tail in object: Figure.", mrl::LOG_ERROR));
  EXPECT_FALSE(Evaluate<bool>("_cmp.attachtobonename(\"Statue\", \"Upper\")", true));
  EXPECT_TRUE(log.Contains("Object: Statue does not have an animation controller.", mrl::LOG_ERROR));
  // Once the log is cleared, an unknown target name, an object without a controller passed
  // directly, and null must each be refused without any log line.
  log.Clear();
  EXPECT_FALSE(Evaluate<bool>("_cmp.attachtobonename(\"Nobody\", \"Upper\")", true));
  EXPECT_FALSE(Evaluate<bool>("_cmp.attachtobone(_other, \"Upper\")", true));
  EXPECT_FALSE(Evaluate<bool>("_cmp.attachtobone(null, \"Upper\")", true));
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_FALSE(sword->GetComponents().Get<OC::Attachable>()->IsAttached());
  // Exposing the real figure as _other shows that attachtobone succeeds when given an object, and
  // that gettargetname then reports its name.
  Expose(mrl::ObjectManager::Instance().Get(mrl::Hash("Figure")), "_other");
  EXPECT_TRUE(Evaluate<bool>("_cmp.attachtobone(_other, \"Upper\")"));
  EXPECT_EQ(Evaluate<std::string>("_cmp.gettargetname()"), "Figure");
}

// The controller and Model are read through the figure at every step: once
// they are removed the follower stays where it was.
TEST_F(AttachableBoneTest, AFigureThatLosesItsControllerLeavesTheFollowerInPlace) {
  MakeFigure();
  mrl::Object* sword = MakeFollower("");
  const mrl::Vector3f before = TransformOf(sword).mPosition;
  Expose(mrl::ObjectManager::Instance().Get(mrl::Hash("Figure")), "_other");
  // Removes both components by script, then moves the figure far off; one update must leave the
  // sword where it was.
  ASSERT_TRUE(RunScript("_other.removecmp(\"AnimationController\"); _other.removecmp(\"Model\");"));
  TransformOf(mrl::ObjectManager::Instance().Get(mrl::Hash("Figure"))).mPosition = {9, 9, 9};
  mrl::Services::Get<OCUpdateDrawHandler>()->Update(mrl::GameTime(0.0, 1.0 / 60.0));
  ExpectNear(TransformOf(sword).mPosition, before);
  // Destroying the figure must also remove the sword, which the null lookup checks.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Figure"));
  EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash("Sword")), nullptr);
}

}  // namespace
}  // namespace tvk::test
