// The script classes "RenderPassManager", "RenderPass" and "ScreenFlash" as
// scripts reach them through the service global.
#include "Graphics/ScreenFlash.h"
#include "PassTestFixture.h"

namespace tvk::test {
namespace {

// Initialises the manager and puts it into the script root as _renderpasses; TearDown deletes that
// slot and any _flash or _pass a test made, so no script value is left holding a pass.
class RenderPassScriptTest : public PassTestFixture {
 protected:
  void SetUp() override {
    PassTestFixture::SetUp();
    mManager->Initialise();
    bind::Table::Root(VM()).SetValue("_renderpasses", mManager);
  }
  void TearDown() override {
    for (const char* slot : {"_renderpasses", "_flash", "_pass"}) bind::Table::Root(VM()).DeleteSlot(slot);
    PassTestFixture::TearDown();
  }
};

TEST_F(RenderPassScriptTest, GettersFindPassesByPassName) {
  // Evaluate's second argument is the result when evaluation fails; each fallback is the opposite
  // of the expected value, so a failing script cannot pass the check.
  EXPECT_TRUE(Evaluate<bool>("_renderpasses.getrenderpass(\"GammaControl\") == null", false));
  EXPECT_TRUE(Evaluate<bool>("_renderpasses.getrenderpass(\"GammaControlPass\") != null", false));
  EXPECT_TRUE(Evaluate<bool>("_renderpasses.getrenderpass(\"GammaControlPass\").enabled", false));
  EXPECT_TRUE(Evaluate<bool>("_renderpasses.getfoglayer() != null", false));
  // BulletTimePass starts disabled, as in the manager's pass table.
  EXPECT_FALSE(Evaluate<bool>("_renderpasses.getbullettimepass().enabled", true));
  // The typed getters hand scripts the specific script class, not only the base RenderPass.
  EXPECT_TRUE(Evaluate<bool>("_renderpasses.getscreenflash() instanceof tvk.ScreenFlash", false));
  EXPECT_TRUE(Evaluate<bool>("_renderpasses.getrenderpass(\"LightPass\") instanceof tvk.RenderPass", false));
}

TEST_F(RenderPassScriptTest, ScriptsSwitchPassesAndSetTheFlashIntensity) {
  ScreenFlash* flash = mManager->GetScreenFlash();
  ASSERT_NE(flash, nullptr);
  // The intensity is set while the pass is disabled and is kept as written.
  ASSERT_TRUE(RunScript("_renderpasses.getscreenflash().intensity = 0.25;"));
  EXPECT_FLOAT_EQ(flash->mIntensity, 0.25f) << "kept while the pass is disabled";
  EXPECT_FALSE(flash->mEnabled);
  // One script run of three statements: two passes switched on, one off.
  ASSERT_TRUE(RunScript("_renderpasses.getrenderpass(\"ScreenFlash\").enabled = true;"
                        "_renderpasses.getbullettimepass().enabled = true;"
                        "_renderpasses.getrenderpass(\"GlowPass\").enabled = false;"));
  EXPECT_TRUE(flash->mEnabled);
  EXPECT_TRUE(mManager->GetRenderPass("BulletTimePass")->mEnabled);
  EXPECT_FALSE(mManager->GetRenderPass("GlowPass")->mEnabled);
}

TEST_F(RenderPassScriptTest, AfterShutdownGettersGiveNullAndHeldPassesAreRefused) {
  // The script holds both passes in root slots across the Shutdown below.
  ASSERT_TRUE(RunScript("_flash <- _renderpasses.getscreenflash(); _pass <- _renderpasses.getrenderpass(\"Lava\");"));
  mManager->Shutdown();
  for (const char* getter : {"getscreenflash()", "getbullettimepass()", "getfoglayer()", "getrenderpass(\"Lava\")"}) {
    EXPECT_TRUE(Evaluate<bool>(std::string("_renderpasses.") + getter + " == null", false)) << getter;
  }
  LogCapture log;
  // Using a held pass after Shutdown fails the script, and each attempt logs "was destroyed".
  EXPECT_FALSE(RunScript("_flash.intensity = 0.5;"));
  EXPECT_FALSE(RunScript("_pass.enabled = true;"));
  EXPECT_EQ(log.Matching("was destroyed").size(), 2u);
}

}  // namespace
}  // namespace tvk::test
