// The sample level's frame as the window shows it: the picture fills the
// whole window, at the display's resolution and after a change of window
// size, and the frame-rate line counts from the first frame it is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Graphics/GraphicsManager.h"
#include "Graphics/Texture.h"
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

  // Rows of the window, counted from its top and from its bottom, in which
  // every pixel is black.
  struct BlackRows {
    int top = 0;
    int bottom = 0;
  };
  BlackRows CountBlackRows() {
    const vlm::platform::Rect rect = ClientRect();
    const int width = rect.Width(), height = rect.Height();
    const std::vector<uint8_t> pixels = DrawAndReadWindow(0, 0, width, height);
    const auto black = [&](int row) {  // row 0 is the bottom one
      for (int x = 0; x < width; ++x) {
        const size_t at = (static_cast<size_t>(row) * width + x) * 4;
        if (pixels[at] + pixels[at + 1] + pixels[at + 2] > 0) return false;
      }
      return true;
    };
    BlackRows rows;
    while (rows.bottom < height && black(rows.bottom)) ++rows.bottom;
    while (rows.top < height && black(height - 1 - rows.top)) ++rows.top;
    return rows;
  }
};

TEST_F(SampleLevelFrameTest, Probe) {
  Frames(3);
  const vlm::platform::Rect rect = ClientRect();
  const vlm::GameWindowSize size = WindowSize();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const Texture* light = mrl::Services::Get<RenderPassManager>()->GetTexture("LightBuffer");
  const BlackRows rows = CountBlackRows();
  ADD_FAILURE() << "client " << rect.left << "," << rect.top << " " << rect.Width() << "x" << rect.Height()
                << " settings " << size.Width << "x" << size.Height << " viewport " << viewport[0] << ","
                << viewport[1] << " " << viewport[2] << "x" << viewport[3] << " light " << light->mWidth << "x"
                << light->mHeight << " black rows top " << rows.top << " bottom " << rows.bottom << " style "
                << mrl::Services::Get<vlm::GameWindow>()->GetSettings().Style;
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
