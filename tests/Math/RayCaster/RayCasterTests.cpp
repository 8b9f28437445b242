// The ray caster between window pixels and the world, with the camera and
// the window size set by the tests.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "../../ObjectComponents/ComponentFixture.h"
#include "../MathTestSupport.h"
#include "Graphics/SceneManager.h"
#include "Math/RayCaster.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "vlm/Core/GameWindow.h"

namespace tvk::test {
namespace {

using Vec3 = mrl::Vector3f;

// A 2:1 window, so a mix-up between width and height would show.
constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 400;

class RayCasterTest : public ComponentFixture {
 protected:
  // Builds a camera object from XML, points it straight down from (0, 10, 0) with −Z as up, and
  // makes it the active camera that the ray caster reads.
  void SetUp() override {
    ComponentFixture::SetUp();
    SetWindowSize(kWidth, kHeight);
    mrl::Object* object = Make("Eye", "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\"/></Object>");
    mCamera = object->GetComponents().Get<OC::Type_Camera>();
    mTransform = object->GetComponents().Get<OC::Transform>();
    Look({0, 10, 0}, {0, 0, 0}, {0, 0, -1});
    mrl::Services::Get<SceneManager>()->SetActiveCamera(mCamera);
  }
  void TearDown() override {
    // The active camera is cleared before the base teardown, so the scene manager is not left
    // pointing at this fixture's camera.
    mrl::Services::Get<SceneManager>()->SetActiveCamera(nullptr);
    ComponentFixture::TearDown();
  }

  // Copies the window settings, changes only the size and writes them back, so the other settings
  // stay as they were.
  static void SetWindowSize(unsigned width, unsigned height) {
    vlm::GameWindowSettings settings = mrl::Services::Get<vlm::GameWindow>()->GetSettings();
    settings.WindowDimensions.Width = width;
    settings.WindowDimensions.Height = height;
    mrl::Services::Get<vlm::GameWindow>()->SetWindowSettings(settings);
  }

  void Look(const Vec3& eye, const Vec3& target, const Vec3& up) {
    mTransform->mPosition = eye;
    mTransform->mOrientation = Quaternion::CreateLookAt(eye, target, up);
    // Invalidate runs after both position and orientation are written, so the camera keeps nothing
    // it derived from the old pose.
    mCamera->Invalidate();
  }

  Vec3 ViewAxis() { return -mCamera->GetBackVector(); }

  OC::Type_Camera* mCamera = nullptr;
  OC::Transform* mTransform = nullptr;
};

TEST_F(RayCasterTest, TheCentrePixelsRayIsTheViewAxisWithinHalfAPixel) {
  Look({3, 7, -2}, {1, 0, 4}, {0, 1, 0});
  Vec3 direction, origin;
  ASSERT_TRUE(RayCaster::ScreenPointToRay(kWidth / 2, kHeight / 2, direction, origin));
  // This is the angle of half a pixel: the tangent of half the vertical field of view, with
  // degrees turned into radians, spread over 200 pixels and then halved; the test allows 1.5 times
  // that for rounding.
  const float halfPixel = std::tan(mCamera->mCurFOV * 0.5f * 0.017453292f) / (kHeight * 0.5f) * 0.5f;
  const float angle = std::acos(std::min(1.0f, direction.GetNormalised().Dot(ViewAxis())));
  EXPECT_LE(angle, halfPixel * 1.5f);
  // From the near plane to the far plane.
  EXPECT_NEAR(origin.Distance({3, 7, -2}), mCamera->mCurNearPlane, 1e-3f);
  EXPECT_NEAR(direction.Dot(ViewAxis()), mCamera->mCurFarPlane - mCamera->mCurNearPlane, 1e-2f);
}

TEST_F(RayCasterTest, APointOnAPixelsRayProjectsBackOntoThatPixel) {
  Look({-4, 6, 5}, {2, 0, -1}, {0, 1, 0});
  // The pixels are both corners, the centre, and two uneven ones.
  const unsigned pixels[][2] = {{0, 0}, {kWidth - 1, kHeight - 1}, {kWidth / 2, kHeight / 2}, {13, 377}, {640, 21}};
  for (const auto& pixel : pixels) {
    Vec3 direction, origin;
    ASSERT_TRUE(RayCaster::ScreenPointToRay(pixel[0], pixel[1], direction, origin));
    for (float along : {0.05f, 0.4f, 0.9f}) {
      float x = -1.0f, y = -1.0f;
      ASSERT_TRUE(RayCaster::WorldToScreen(x, y, origin + direction * along));
      // Each point projects back to the pixel's centre, its index plus 0.5, within one pixel.
      EXPECT_NEAR(x, pixel[0] + 0.5f, 1.0f) << pixel[0] << "," << pixel[1] << " at " << along;
      EXPECT_NEAR(y, pixel[1] + 0.5f, 1.0f) << pixel[0] << "," << pixel[1] << " at " << along;
    }
  }
}

TEST_F(RayCasterTest, AClickOnTheGroundGivesThePointUnderTheCursor) {
  Look({3, 10, -2}, {3, 0, -2}, {0, 0, -1});
  // A click at (400, 200), the centre, meets the ground plane through the origin with normal Y at
  // the point below the eye, (3, 0, −2).
  ASSERT_TRUE(RunScript("_p <- mrl.Vector3f(); _up <- mrl.Vector3f(); _up.Y = 1;"
                        "_hit <- tvk.RayCaster.raycastclicktoplane(400, 200, _p, mrl.Vector3f(), _up);"));
  EXPECT_TRUE(Evaluate<bool>("_hit"));
  EXPECT_NEAR(Evaluate<float>("_p.X"), 3.0f, 0.02f);
  EXPECT_NEAR(Evaluate<float>("_p.Y"), 0.0f, 1e-4f);
  EXPECT_NEAR(Evaluate<float>("_p.Z"), -2.0f, 0.02f);

  // Looking up, the ray never meets the ground from above: the point is kept.
  Look({3, 10, -2}, {3, 20, -2}, {0, 0, 1});
  ASSERT_TRUE(RunScript("_p.X = 7; _p.Y = 8; _p.Z = 9;"
                        "_hit <- tvk.RayCaster.raycastclicktoplane(400, 200, _p, mrl.Vector3f(), _up);"));
  EXPECT_FALSE(Evaluate<bool>("_hit"));
  // _p still holds 7, 8, 9, so a miss writes nothing.
  EXPECT_EQ(Evaluate<std::string>("_p.X + \",\" + _p.Y + \",\" + _p.Z"), "7,8,9");
  // The globals are deleted so that later script tests do not see them.
  RunScript("delete getroottable()._p; delete getroottable()._up; delete getroottable()._hit;");
}

TEST_F(RayCasterTest, ScreenPositionsInTheCamerasPlaneOrBehindItAreOffScreen) {
  Look({0, 0, 0}, {0, 0, -10}, {0, 1, 0});
  float x = 5.0f, y = 6.0f;
  // (3, 1, 0) is at the camera's own depth and (0, 0, 4) is behind it; both calls fail and leave x
  // and y as they were.
  EXPECT_FALSE(RayCaster::WorldToScreen(x, y, {3, 1, 0})) << "level with the camera";
  EXPECT_FALSE(RayCaster::WorldToScreen(x, y, {0, 0, 4})) << "behind it";
  EXPECT_EQ(x, 5.0f);
  EXPECT_EQ(y, 6.0f);
  ASSERT_TRUE(RayCaster::WorldToScreen(x, y, {0, 0, -10}));
  EXPECT_NEAR(x, kWidth / 2.0f, 1e-3f);
  EXPECT_NEAR(y, kHeight / 2.0f, 1e-3f);

  // For a point level with the camera, the script binding gives the off-screen value in both
  // coordinates.
  EXPECT_EQ(Evaluate<std::string>("(function(){ local v = mrl.Vector3f(); v.X = 3;"
                                  " local s = tvk.RayCaster.raytoscreen(v); return s.X + \",\" + s.Y; })()"),
            "-65536,-65536");
  // The clamped form raises that value to the lower bounds, half of each margin: 40 / 2 and 10 /
  // 2.
  EXPECT_EQ(Evaluate<std::string>("(function(){ local v = mrl.Vector3f(); v.X = 3;"
                                  " local s = tvk.RayCaster.raytoscreenclamp(v, 40, 10); return s.X + \",\" + s.Y; })()"),
            "20,5");
}

TEST_F(RayCasterTest, ClampedScreenPositionsKeepHalfTheMarginsInsideTheWindow) {
  Look({0, 0, 0}, {0, 0, -10}, {0, 1, 0});
  struct Case {
    Vec3 world;
    float marginX, marginY;
    float x, y;
  };
  // Each axis is kept in [margin / 2, size − margin / 2], so width 800 with margin 100 gives [50,
  // 750]; y grows downward, so a point far up goes to 0.
  const Case cases[] = {
      {{0, 0, -10}, 0, 0, 400, 200},        // the centre, untouched
      {{100, 100, -10}, 0, 0, 800, 0},      // far up and right: the window's edges
      {{-100, -100, -10}, 0, 0, 0, 400},    // far down and left
      {{100, 0, -10}, 100, 50, 750, 200},   // 50 pixels in from the right
      {{0, 0, -10}, 2000, 0, 400, 200},     // margin over 2w: the bounds swap to [-200, 1000]
      {{100, 0, -10}, 2000, 0, 1000, 200},  // and still clamp
  };
  for (const Case& c : cases) {
    const mrl::Vector2f pixel = RayCaster::ToScreenClamped(c.world, c.marginX, c.marginY);
    EXPECT_EQ(pixel.x, c.x) << c.world.x << " margin " << c.marginX;
    EXPECT_EQ(pixel.y, c.y) << c.world.y << " margin " << c.marginY;
  }
  // Whole pixels, truncated toward zero.
  const mrl::Vector2f pixel = RayCaster::ToScreen({0.01f, 0.01f, -10});
  EXPECT_EQ(pixel.x, std::trunc(pixel.x));
  EXPECT_EQ(pixel.x, 400.0f);
  EXPECT_EQ(pixel.y, 199.0f);
}

TEST_F(RayCasterTest, WithoutACameraOrWithAWindowOfNoAreaNothingIsWritten) {
  // Round 0 removes the active camera; round 1 makes the window zero wide instead. Each round must
  // fail without writing any output.
  for (int round = 0; round < 2; ++round) {
    if (round == 0) mrl::Services::Get<SceneManager>()->SetActiveCamera(nullptr);
    else SetWindowSize(0, kHeight);
    Vec3 direction{1, 2, 3}, origin{4, 5, 6};
    EXPECT_FALSE(RayCaster::ScreenPointToRay(10, 10, direction, origin));
    EXPECT_EQ(direction, Vec3(1, 2, 3));
    EXPECT_EQ(origin, Vec3(4, 5, 6));
    float x = 7.0f, y = 8.0f;
    EXPECT_FALSE(RayCaster::WorldToScreen(x, y, {0, 0, -10}));
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 8.0f);
    EXPECT_EQ(RayCaster::ToScreen({0, 0, -10}).x, RayCaster::kOffScreen);
    // The camera is restored each round, so round 1 tests only the window.
    mrl::Services::Get<SceneManager>()->SetActiveCamera(mCamera);
  }
}

TEST(RayBoxTest, TheSlabTestHitsWhereTheRayEntersTheBox) {
  struct Case {
    const char* name;
    Vec3 origin, direction;
    bool hits;
    Vec3 hit;
  };
  const Vec3 centre{2, 1, 0};
  // The box spans x from 1 to 3, y from 0.5 to 1.5 and z from −1 to 1.
  const Vec3 half{1, 0.5f, 1};
  // Directions need not be unit: from y = 11 with (0, −10, 0) the top face is reached at t = 0.95.
  // Past the corner, x is inside for t in [2, 4] but z only for t in [4.5, 6.5], so it misses.
  // Through it, the spans overlap from t = 2, giving (1, 1, −0.5). Nearly parallel, x = 1 is
  // reached at t = 6, so y = 1.2 + 6 · 0.0004 = 1.2024.
  const Case cases[] = {
      {"along x at the box's height", {-5, 1, 0}, {1, 0, 0}, true, {1, 1, 0}},
      {"along x above the box", {-5, 2, 0}, {1, 0, 0}, false, {}},
      {"zero direction", {2, 1, 0}, {0, 0, 0}, false, {}},
      {"starting inside", {2.5f, 1.2f, 0.5f}, {0, -1, 0}, true, {2.5f, 1.2f, 0.5f}},
      {"box behind the origin", {5, 1, 0}, {1, 0, 0}, false, {}},
      {"down onto the top", {2, 11, 0.5f}, {0, -10, 0}, true, {2, 1.5f, 0.5f}},
      {"diagonal past the corner", {-1, 1, -5.5f}, {1, 0, 1}, false, {}},
      {"diagonal through", {-1, 1, -2.5f}, {1, 0, 1}, true, {1, 1, -0.5f}},
      {"nearly parallel, within the slab", {-5, 1.2f, 0}, {1, 0.0004f, 0}, true, {1, 1.2024f, 0}},
  };
  for (const Case& c : cases) {
    // The −9 values show that a miss leaves hit untouched, while a ray starting inside reports its
    // own origin.
    Vec3 hit{-9, -9, -9};
    EXPECT_EQ(RayCaster::IntersectRayBox(centre, c.origin, c.direction, half, hit), c.hits) << c.name;
    if (c.hits) EXPECT_TRUE(Near(hit, c.hit, 1e-4f)) << c.name;
    else EXPECT_EQ(hit, Vec3(-9, -9, -9)) << c.name;
  }
}

}  // namespace
}  // namespace tvk::test
