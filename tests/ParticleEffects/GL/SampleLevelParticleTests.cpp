// The sample level's particle effects as the game runs them: the sparks,
// the smoke and the textured motes emit once the level has loaded, every
// pass draws, and the level script's F key flashes the screen white and
// lets the flash fade.
#include <gtest/gtest.h>

#include "../../ObjectComponents/Display/RunningGameFixture.h"
#include "../../Tools/ScriptTestSupport.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/ScreenFlash.h"
#include "ObjectComponents/ParticleEffect.h"
#include "ParticleEffects/Emitter.h"
#include "ParticleEffects/ParticleEffectsManager.h"

namespace tvk::test {
namespace {

class SampleLevelParticleTest : public SampleLevelGameFixture {
 protected:
  static const OC::ParticleEffect* EffectOf(const char* name) {
    const mrl::Object* object = mrl::ObjectManager::Instance().Get(mrl::Hash(name));
    return object ? object->GetComponents().Get<OC::ParticleEffect>() : nullptr;
  }

  // The middle of the window's back buffer after the passes drew again.
  static std::vector<uint8_t> MiddlePixel() {
    const vlm::GameWindowSize size = WindowSize();
    return DrawAndReadWindow(static_cast<GLint>(size.Width / 2), static_cast<GLint>(size.Height / 2), 1, 1);
  }

  LogCapture mLog;
};

TEST_F(SampleLevelParticleTest, TheSparksSmokeAndMotesEmitAndEveryPassDraws) {
  Frames(60);
  for (const char* name : {"Sparks01", "Smoke01", "Motes01"}) {
    SCOPED_TRACE(name);
    const OC::ParticleEffect* effect = EffectOf(name);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsInManager());
    EXPECT_GT(effect->GetNumActiveParticles(), 3);
  }
  EXPECT_EQ(EffectOf("Sparks01")->GetEmitters().front()->mBlend, Emitter::kAdditive);
  EXPECT_EQ(EffectOf("Smoke01")->GetEmitters().front()->mBlend, Emitter::kAlpha);
  EXPECT_NE(EffectOf("Motes01")->GetEmitters().front()->GetTexture(), nullptr);
  EXPECT_TRUE(mLog.Matching("draws nothing").empty());
  EXPECT_TRUE(mLog.Matching("not defined").empty());
}

TEST_F(SampleLevelParticleTest, TheKeyFFlashesTheScreenWhiteAndTheFlashFades) {
  Frames(2);
  ScreenFlash* flash = mrl::Services::Get<RenderPassManager>()->GetScreenFlash();
  ASSERT_NE(flash, nullptr);
  EXPECT_FALSE(flash->mEnabled);
  Press("F");
  Frames(1);
  EXPECT_TRUE(flash->mEnabled);
  EXPECT_GT(flash->mIntensity, 0.9f);
  const std::vector<uint8_t> white = MiddlePixel();
  EXPECT_GT(white[0] + white[1] + white[2], 3 * 230) << int(white[0]) << " " << int(white[1]) << " " << int(white[2]);

  Frames(40);
  EXPECT_FALSE(flash->mEnabled) << "faded out within half a second";
  EXPECT_EQ(flash->mIntensity, 0.0f);
  const std::vector<uint8_t> after = MiddlePixel();
  EXPECT_LT(after[0] + after[1] + after[2], 3 * 230);
}

}  // namespace
}  // namespace tvk::test
