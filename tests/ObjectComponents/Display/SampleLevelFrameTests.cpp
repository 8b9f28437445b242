// The sample level's frame as the window shows it: the picture fills the
// whole window, at the display's resolution and after a change of window
// size, and the frame-rate line counts from the first frame it is shown.
// (The first-person camera starts 4 units beyond the floor's edge: at the
// start the bottom rows of its view look past the floor at the empty black
// level, a band of about 4.4 % of the height at any resolution. The camera
// is moved over the floor here so that the whole view holds geometry.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Graphics/GraphicsManager.h"
#include "Graphics/Texture.h"
#include "Math/Quaternion.h"
#include "ObjectComponents/Transform.h"
#include "mrl/ObjectManager.h"
#include "RunningGameFixture.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"

namespace tvk::test {
namespace {

class SampleLevelFrameTest : public SampleLevelGameFixture {
 protected:
  // The window's size as the desktop has it.
  vlm::platform::Rect ClientRect() {
    vlm::platform::Rect rect;
    EXPECT_TRUE(Native().GetClientRectOnScreen(rect));
    return rect;
  }

  // The first-person camera 3 units over the middle of the floor (10 × 10)
  // looking straight down: the floor fills its whole view.
  static void LookDownAtTheFloor() {
    mrl::Object* camera = mrl::ObjectManager::Instance().Get(mrl::Hash("FlyCam01"));
    ASSERT_NE(camera, nullptr);
    OC::Transform& transform = *camera->GetComponents().Get<OC::Transform>();
    transform.mPosition = {0, 3, 0};
    transform.mOrientation = Quaternion::CreateLookAt({0, 3, 0}, {0, 0, 0}, {0, 0, -1});
  }

  // The window as the desktop shows it, its GL viewport and its render
  // targets all have the size the game thinks it has, and the picture
  // reaches every edge: no row or column of the window is wholly black.
  void ExpectThePictureFillsTheWindow() {
    Frames(2);
    const vlm::platform::Rect rect = ClientRect();
    const vlm::GameWindowSize size = WindowSize();
    ASSERT_EQ(rect.Width(), static_cast<int>(size.Width));
    ASSERT_EQ(rect.Height(), static_cast<int>(size.Height));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], rect.Width());
    EXPECT_EQ(viewport[3], rect.Height());
    const Texture* scene = mrl::Services::Get<RenderPassManager>()->GetTexture("SceneTexture");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->mWidth, size.Width);
    EXPECT_EQ(scene->mHeight, size.Height);
    const int width = rect.Width(), height = rect.Height();
    const std::vector<uint8_t> pixels = DrawAndReadWindow(0, 0, width, height);
    const auto lit = [&](int x, int y) {
      const size_t at = (static_cast<size_t>(y) * width + x) * 4;
      return pixels[at] + pixels[at + 1] + pixels[at + 2] > 0;
    };
    const auto rowLit = [&](int y) {
      for (int x = 0; x < width; ++x)
        if (lit(x, y)) return true;
      return false;
    };
    const auto columnLit = [&](int x) {
      for (int y = 0; y < height; ++y)
        if (lit(x, y)) return true;
      return false;
    };
    EXPECT_TRUE(rowLit(0)) << "bottom row";
    EXPECT_TRUE(rowLit(height - 1)) << "top row";
    EXPECT_TRUE(columnLit(0)) << "left column";
    EXPECT_TRUE(columnLit(width - 1)) << "right column";
  }
};

// Fullscreen at the display's resolution (1280 × 1024 on the test display),
// then windowed at another size.
TEST_F(SampleLevelFrameTest, ThePictureFillsTheWindowAtTheStartAndAfterAResize) {
  LookDownAtTheFloor();
  {
    SCOPED_TRACE("fullscreen");
    ExpectThePictureFillsTheWindow();
  }
  vlm::GameWindow& window = *mrl::Services::Get<vlm::GameWindow>();
  const vlm::GameWindowSettings original = window.GetSettings();
  vlm::GameWindowSettings settings = original;
  settings.Style &= ~static_cast<mrl::Uint32>(vlm::WINDOW_STYLE_FULLSCREEN);
  settings.Resolution.Width = 800;
  settings.Resolution.Height = 600;
  window.SetWindowSettings(settings);
  {
    SCOPED_TRACE("windowed 800 x 600");
    EXPECT_EQ(WindowSize().Width, 800u);
    ExpectThePictureFillsTheWindow();
  }
  // The settings file the next test reads keeps the start's settings.
  window.SetWindowSettings(original);
}

// The level took many frames to build before the line was shown: the first
// figure is the rate of the 60 frames after it appeared, not an average
// over the start-up.
TEST_F(SampleLevelFrameTest, TheFirstFrameRateFigureCountsFromTheFirstFrameShown) {
  GraphicsManager& graphics = *mrl::Services::Get<GraphicsManager>();
  graphics.mShowFPS = true;
  const auto start = std::chrono::steady_clock::now();
  Frames(61);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string line = graphics.GetFPSLine();
  ASSERT_GT(line.size(), 5u) << line;
  const double shown = std::stod(line.substr(5));
  const double measured = 60.0 / seconds;
  EXPECT_NEAR(shown, measured, 0.3 * measured) << line;
  graphics.mShowFPS = false;
}

}  // namespace
}  // namespace tvk::test
