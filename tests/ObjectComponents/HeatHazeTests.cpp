// The heat-haze component: its members and defaults, the box it draws, the
// script class, its place in the scene's list, and an object without
// Transform.
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/HeatHaze.h"
#include "ObjectComponents/Transform.h"

namespace tvk::test {
namespace {

using Vector = mrl::Vector3f;

// Each haze object gets a Transform at the given position, so the box matrix has a frame to work
// in.
class HeatHazeTest : public ComponentFixture {
 protected:
  // The haze members text goes inside the HeatHaze element; returns null if Make produced no
  // object.
  static OC::HeatHaze* MakeHaze(const std::string& name, const std::string& hazeMembers,
                                const Vector& position = {0, 0, 0}) {
    mrl::Object* object = Make(name, "<Object><Component type=\"Transform\">" + VectorXml("Position", position) +
                                         "</Component><Component type=\"HeatHaze\">" + hazeMembers +
                                         "</Component></Object>");
    return object ? object->GetComponents().Get<OC::HeatHaze>() : nullptr;
  }
  // The scene manager's list of heat-haze volumes; the component is listed as a HeatHazeVolume
  // pointer.
  static std::vector<HeatHazeVolume*>& Listed() { return mrl::Services::Get<SceneManager>()->mHeatHazes; }
};

// Compares each component with EXPECT_FLOAT_EQ, which allows for float rounding in the matrix
// products.
void ExpectVector(const Vector& actual, const Vector& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// With no members the haze is on, sized by the Transform and marked in view, with a zero offset
// and half-dimensions of 0.1.
TEST_F(HeatHazeTest, AnEmptyComponentIsOnAndUsesTheTransformBox) {
  OC::HeatHaze* haze = MakeHaze("Haze", "");
  ASSERT_NE(haze, nullptr);
  EXPECT_TRUE(haze->mOn);
  EXPECT_TRUE(haze->mUseTransform);
  EXPECT_TRUE(haze->mInView);
  ExpectVector(haze->mOffset, {0, 0, 0});
  ExpectVector(haze->mHalfDims, {0.1f, 0.1f, 0.1f});
}

// The written member order must be On, UseTransform, Offset, HalfDims; a second object made from
// the written text must read all four back.
TEST_F(HeatHazeTest, MembersRoundTripThroughXmlInFileOrder) {
  OC::HeatHaze* haze = MakeHaze("Haze", "<Boolean name=\"On\">false</Boolean><Boolean name=\"UseTransform\">FALSE"
                                        "</Boolean>" +
                                            VectorXml("Offset", {0, 2, 0}) + VectorXml("HalfDims", {1, 2, 1}));
  const std::string written = Written(*haze->mObject);
  const size_t on = written.find("name=\"On\""), use = written.find("name=\"UseTransform\"");
  const size_t offset = written.find("name=\"Offset\""), half = written.find("name=\"HalfDims\"");
  EXPECT_TRUE(on < use && use < offset && offset < half) << written;

  const OC::HeatHaze* copy = Make("Copy", written)->GetComponents().Get<OC::HeatHaze>();
  EXPECT_FALSE(copy->mOn);
  EXPECT_FALSE(copy->mUseTransform);
  ExpectVector(copy->mOffset, {0, 2, 0});
  ExpectVector(copy->mHalfDims, {1, 2, 1});
}

// The unit cube's corners (±1) as the pass draws them.
TEST_F(HeatHazeTest, TheDrawnBoxIsTheTransformBoxOrTheOwnBoxInTheObjectFrame) {
  // With its own box, a corner is position plus offset plus half-dimensions: (10, 0, 0) + (0, 2,
  // 0) + (1, 2, 1) gives (11, 4, 1), and the opposite corner gives (9, 0, -1).
  OC::HeatHaze* own = MakeHaze("Own", "<Boolean name=\"UseTransform\">false</Boolean>" +
                                          VectorXml("Offset", {0, 2, 0}) + VectorXml("HalfDims", {1, 2, 1}),
                               {10, 0, 0});
  mrl::Matrix4 cube;
  ASSERT_TRUE(own->GetBoxMatrix(cube));
  ExpectVector(cube * Vector{1, 1, 1}, {11, 4, 1});
  ExpectVector(cube * Vector{-1, -1, -1}, {9, 0, -1});

  OC::HeatHaze* byTransform = MakeHaze("ByTransform", "", {10, 0, 0});
  // With the Transform's box, the scale is the full size, so its half is applied: a scale of (4,
  // 2, 6) at x 10 gives corners (12, 1, 3) and (8, -1, -3).
  byTransform->mTransform->mScale = {4, 2, 6};
  ASSERT_TRUE(byTransform->GetBoxMatrix(cube));
  ExpectVector(cube * Vector{1, 1, 1}, {12, 1, 3});
  ExpectVector(cube * Vector{-1, -1, -1}, {8, -1, -3});
}

TEST_F(HeatHazeTest, TheScriptClassReadsAndWritesOn) {
  OC::HeatHaze* haze = MakeHaze("Haze", "");
  Expose(haze->mObject);
  EXPECT_TRUE(Evaluate<bool>("_obj.getHeatHaze().on", false));
  ASSERT_TRUE(RunScript("_obj.getHeatHaze().on = false;"));
  EXPECT_FALSE(haze->mOn);
  EXPECT_FALSE(Evaluate<bool>("_obj.getHeatHaze().on", true));
  // Still listed: switching off only stops the drawing.
  EXPECT_EQ(Listed().size(), 1u);

  mrl::Object* other = Make("Other", "<Object><Component type=\"Transform\"/></Object>");
  Expose(other, "_other");
  // addHeatHaze, called from script, adds the component to an object that already has a Transform.
  ASSERT_TRUE(RunScript("_other.addHeatHaze();"));
  EXPECT_NE(other->GetComponents().Get<OC::HeatHaze>(), nullptr);
}

// A second Initialise lists it twice and a Shutdown removes one entry; the
// destruction takes any entry left, so the scene never holds a dead volume.
TEST_F(HeatHazeTest, ListedWithTheSceneFromInitialiseToShutdown) {
  // Each Initialise adds an entry, each Shutdown removes one, and Shutdown keeps the Transform
  // pointer; DestroyAll then leaves the list empty.
  OC::HeatHaze* haze = MakeHaze("Haze", "");
  EXPECT_EQ(Listed(), std::vector<HeatHazeVolume*>{haze});
  haze->Initialise();
  EXPECT_EQ(Listed().size(), 2u);
  haze->Shutdown();
  EXPECT_EQ(Listed(), std::vector<HeatHazeVolume*>{haze});
  EXPECT_NE(haze->mTransform, nullptr);
  mrl::ObjectManager::Instance().DestroyAll();
  EXPECT_TRUE(Listed().empty());
}

// Without a Transform it says so, stays listed and draws no box; a Transform
// removed later is let go of.
TEST_F(HeatHazeTest, WithoutTransformItLogsAndHasNoBox) {
  // Exactly one log line names the object; it is an error and mentions the Transform.
  LogCapture log;
  mrl::Object* bare = Make("Vent", "<Object><Component type=\"HeatHaze\"/></Object>");
  const auto lines = log.Matching("Vent");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_NE(lines[0].text.find("Transform"), std::string::npos) << lines[0].text;
  auto* haze = bare->GetComponents().Get<OC::HeatHaze>();
  EXPECT_EQ(Listed(), std::vector<HeatHazeVolume*>{haze});
  mrl::Matrix4 cube;
  EXPECT_FALSE(haze->GetBoxMatrix(cube));

  // After the Transform is removed from script, the haze's pointer is cleared and no box is made.
  OC::HeatHaze* later = MakeHaze("Later", "");
  Expose(later->mObject);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Transform\");"));
  EXPECT_EQ(later->mTransform, nullptr);
  EXPECT_FALSE(later->GetBoxMatrix(cube));
}

}  // namespace
}  // namespace tvk::test
