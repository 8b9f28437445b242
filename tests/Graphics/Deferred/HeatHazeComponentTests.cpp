// The heat-haze component drawn by the heat-haze pass under the test
// display: the image shimmers inside the drawn box and nowhere else, a
// script switches it off, and a volume without Transform draws nothing.
#include <algorithm>
#include <string>
#include <vector>

#include "EffectFixture.h"
#include "ObjectComponents/HeatHaze.h"

namespace tvk::test {
namespace {

// Pixels of a frame against the frame without haze: where they differ,
// inside or outside a rectangle of the window.
struct Difference {
  int inside = 0;
  int outside = 0;
};

struct ScreenRect {
  int left, bottom, right, top;
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};

class HeatHazeComponentTest : public EffectFixture {
 protected:
  void SetUp() override {
    EffectFixture::SetUp();
    mManager->Initialise();
    ASSERT_NE(MakeSceneCamera(), nullptr);
    ASSERT_NE(MakeCheckerFloor(), nullptr);
    mManager->GetRenderPass("GammaControlPass")->mEnabled = false;
    FrameOf(1.0 / 60.0);
    mPlain = Screen();
  }

  OC::HeatHaze* MakeHaze(const std::string& name, float x, float y, float z, const std::string& transformExtra,
                         const std::string& hazeMembers) {
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\">" + Vector("Vector3", "Position", x, y, z) + transformExtra +
                       "</Component><Component type=\"HeatHaze\">" + hazeMembers + "</Component></Object>");
    return object ? object->GetComponents().Get<OC::HeatHaze>() : nullptr;
  }

  // The window rectangle (one pixel wider on each side) that the unit
  // cube's corners reach through the model matrix.
  ScreenRect RectOf(const mrl::Matrix4& cube) {
    const mrl::Matrix4& viewProjection = mScene->GetActiveCamera()->GetViewProjectionMatrix();
    ScreenRect rect{static_cast<int>(kSize), static_cast<int>(kSize), -1, -1};
    for (int corner = 0; corner < 8; ++corner) {
      const mrl::Vector3f local((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
      const mrl::Matrix4 clip = viewProjection.Concatenate(mrl::Matrix4::Translation(cube * local));
      const float w = clip[3][3];
      const int column = static_cast<int>((clip[3][0] / w * 0.5f + 0.5f) * kSize);
      const int row = static_cast<int>((clip[3][1] / w * 0.5f + 0.5f) * kSize);
      rect = {std::min(rect.left, column - 1), std::min(rect.bottom, row - 1), std::max(rect.right, column + 1),
              std::max(rect.top, row + 1)};
    }
    return rect;
  }

  Difference DifferenceAfterFrame(const ScreenRect& rect) {
    FrameOf(1.0 / 60.0);
    const std::vector<uint8_t> screen = Screen();
    Difference difference;
    for (int y = 0; y < static_cast<int>(kSize); ++y)
      for (int x = 0; x < static_cast<int>(kSize); ++x) {
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        if (std::equal(screen.begin() + at, screen.begin() + at + 3, mPlain.begin() + at)) continue;
        ++(rect.Contains(x, y) ? difference.inside : difference.outside);
      }
    return difference;
  }

  std::vector<uint8_t> mPlain;
};

struct DrawCase {
  const char* what;
  mrl::Vector3f position;
  std::string transformExtra;
  std::string hazeMembers;
};

const std::vector<DrawCase> kDrawCases = {
    {"the Transform's box", {0.5f, 0.0f, 0.0f}, VectorXml("Scale", {2, 1, 2}), ""},
    {"its own box, moved by the offset from a Transform in view",
     {-2.0f, 0.0f, 0.0f},
     "",
     "<Boolean name=\"UseTransform\">false</Boolean>" + VectorXml("Offset", {3, 0, 0}) +
         VectorXml("HalfDims", {1, 0.5f, 1})},
};

TEST_F(HeatHazeComponentTest, ShimmersInsideTheDrawnBoxOnlyUntilAScriptSwitchesItOff) {
  int index = 0;
  for (const DrawCase& item : kDrawCases) {
    SCOPED_TRACE(item.what);
    OC::HeatHaze* haze = MakeHaze("Haze" + std::to_string(index++), item.position.x, item.position.y,
                                  item.position.z, item.transformExtra, item.hazeMembers);
    ASSERT_NE(haze, nullptr);
    mrl::Matrix4 cube;
    ASSERT_TRUE(haze->GetBoxMatrix(cube));
    const ScreenRect rect = RectOf(cube);
    const Difference on = DifferenceAfterFrame(rect);
    EXPECT_TRUE(haze->mInView);
    EXPECT_GT(on.inside, 0);
    EXPECT_EQ(on.outside, 0);

    Expose(haze->mObject);
    ASSERT_TRUE(RunScript("_obj.getHeatHaze().on = false;"));
    const Difference off = DifferenceAfterFrame(rect);
    EXPECT_EQ(off.inside + off.outside, 0);
    EXPECT_EQ(mScene->mHeatHazes.size(), 1u);
    mrl::ObjectManager::Instance().Destroy(haze->mObject);
  }
}

// Out of view, or without a Transform (from the start or removed since),
// a volume draws nothing and the frame is the plain one.
TEST_F(HeatHazeComponentTest, OutOfViewOrWithoutTransformItDrawsNothing) {
  const ScreenRect everywhere{0, 0, static_cast<int>(kSize), static_cast<int>(kSize)};
  OC::HeatHaze* behind = MakeHaze("Behind", 0, 10, 40, "", "");
  ASSERT_NE(Make("Vent", "<Object><Component type=\"HeatHaze\"/></Object>"), nullptr);
  OC::HeatHaze* lost = MakeHaze("Lost", 0, 0, 0, VectorXml("Scale", {4, 1, 4}), "");
  ASSERT_TRUE(lost->mObject->GetComponents().Remove(mrl::ComponentType<OC::Transform>()));
  const Difference difference = DifferenceAfterFrame(everywhere);
  EXPECT_EQ(difference.inside, 0);
  EXPECT_FALSE(behind->mInView);
  EXPECT_FALSE(lost->mInView);
  EXPECT_EQ(mScene->mHeatHazes.size(), 3u);
}

}  // namespace
}  // namespace tvk::test
