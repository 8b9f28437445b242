// The script class "GraphicsManager" through the global "_graphics".
#include <gtest/gtest.h>

#include "../../Tools/ScriptManager/ScriptManagerFixture.h"
#include "Graphics/GraphicsManager.h"
#include "vlm/Core/GameWindowSettings.h"

namespace tvk::test {
namespace {

class GraphicsManagerScriptTest : public ScriptManagerFixture {
 protected:
  // Points the manager's window settings at the fixture's own 800 × 600 × 32 settings, which live
  // as long as the test, then binds services so that scripts see "_graphics".
  void SetUp() override {
    ScriptManagerFixture::SetUp();
    mGraphics = mrl::Services::Get<GraphicsManager>();
    ASSERT_NE(mGraphics, nullptr);
    mSettings.WindowDimensions = {800, 600, 32};
    mGraphics->mWindowSettings = &mSettings;
    mScripts->BindServices();
  }

  GraphicsManager* mGraphics = nullptr;
  vlm::GameWindowSettings mSettings;
};

// Shadow quality starts at 2 and is clamped to 0..2, so −3 gives 0 and 9 gives 2. A negative gamma
// is refused with one logged line and leaves 2.2 in place.
TEST_F(GraphicsManagerScriptTest, ScriptsReadAndSetShadowQualitySizeAndGamma) {
  EXPECT_EQ(Evaluate<int>("_graphics.getshadowquality()"), 2);
  ASSERT_TRUE(RunScript("_graphics.setshadowquality(-3);"));
  EXPECT_EQ(mGraphics->mShadowQuality, 0);
  ASSERT_TRUE(RunScript("_graphics.setshadowquality(9);"));
  EXPECT_EQ(Evaluate<int>("_graphics.getshadowquality()"), 2);
  EXPECT_EQ(Evaluate<int>("_graphics.getwidth()"), 800);
  EXPECT_EQ(Evaluate<int>("_graphics.getheight()"), 600);
  ASSERT_TRUE(RunScript("_graphics.setclearcolor(0.0, 0.5, 1.0, 1.0);"));

  ASSERT_TRUE(RunScript("_graphics.gamma = 2.2;"));
  EXPECT_FLOAT_EQ(mGraphics->mGamma, 2.2f);
  EXPECT_FLOAT_EQ(Evaluate<float>("_graphics.gamma"), 2.2f);
  LogCapture log;
  ASSERT_TRUE(RunScript("_graphics.gamma = -1.0;"));
  EXPECT_FLOAT_EQ(mGraphics->mGamma, 2.2f);
  EXPECT_EQ(log.Matching("refused").size(), 1u);
}

}  // namespace
}  // namespace tvk::test
