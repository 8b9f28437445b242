// The sound event on its own, over the layer: pausing, parameters reaching
// instances, releasing ended instances; and the sound signal's range rule.
#include "AI/SenseManager.h"
#include "AI/SoundModality.h"
#include "Sound/SoundEvent.h"
#include "SoundFixture.h"
#include "SoundTestSupport.h"

namespace tvk::test {
namespace {

class SoundEventTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    StartSound();
  }
  // Looks the event up in the SOUND group. A failed lookup fails the test and returns the event as
  // it was default-constructed.
  snd::Event Find(const std::string& name) {
    snd::Event event;
    EXPECT_TRUE(Sounds().FindEvent("SOUND", name, snd::EVENT_DEFAULT, event)) << name;
    return event;
  }
};

TEST_F(SoundEventTest, AnInstanceAddedWhilePausedStartsPausedAndResumesWithTheSource) {
  SoundEvent source;
  source.SetPaused(true);
  snd::Event event = Find("tone");
  // The instance is added while the source is paused. It stays paused even after Start, until the
  // source itself is unpaused.
  source.AddInstance(event);
  event.Start();
  bool paused = false;
  event.GetPaused(paused);
  EXPECT_TRUE(paused);
  EXPECT_LT(snd::test::Rms(Seconds(0.1)), 1e-4);
  source.SetPaused(false);
  event.GetPaused(paused);
  EXPECT_FALSE(paused);
  source.StopAll();
}

TEST_F(SoundEventTest, ParameterValuesReachInstancesAtTheNextUpdateAndEndedOnesAreReleased) {
  SoundEvent source;
  source.AddParametersOf(Find("tone"));
  snd::Event tone = Find("tone"), click = Find("click");
  source.AddInstance(tone);
  source.AddInstance(click);
  tone.Start();
  click.Start();
  // An unknown parameter name is accepted without failing the test. The known value reaches the
  // tone only at Update.
  source.SetParameter("PARAM_GlobalVolume", 0.5f);
  source.SetParameter("PARAM_Unknown", 0.5f);
  EXPECT_FLOAT_EQ(ParameterOf(tone, "PARAM_GlobalVolume"), 0.0f) << "the bottom of the range until the update";
  source.Update({});
  EXPECT_FLOAT_EQ(ParameterOf(tone, "PARAM_GlobalVolume"), 0.5f);
  Seconds(0.3);  // the click lasts 0.1 s
  // This update releases the ended click, leaving only the tone, and the click's handle becomes
  // invalid.
  source.Update({});
  ASSERT_EQ(source.GetInstances().size(), 1u);
  EXPECT_EQ(source.GetInstances()[0], tone);
  unsigned state = 0;
  EXPECT_EQ(click.GetState(state), snd::Result::InvalidHandle) << "released";
  LogCapture log;
  // After StopAll the source has no instances, so KeyOff logs nothing.
  source.StopAll();
  source.KeyOff("PARAM_Key");
  EXPECT_TRUE(log.Messages().empty()) << "no instances: nothing to key off, nothing logged";
}

TEST_F(SoundEventTest, TheSoundSignalsRangeIsTheBaseRangeTimesAScaleOfAtMostOne) {
  SenseManager* senses = mrl::Services::Get<SenseManager>();
  const struct {
    float scale;
    float range;
  } cases[] = {{0.5f, 4.0f}, {1.0f, 8.0f}, {2.0f, 8.0f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    AddSoundModality(senses, 10.0f, c.scale, {1.0f, 2.0f, 3.0f}, 3, nullptr);
    EXPECT_FLOAT_EQ(senses->GetLastSignal().range, c.range) << c.scale;
    EXPECT_EQ(senses->GetLastSignal().modality, &SoundModality::Get());
  }
  EXPECT_EQ(SoundModality::Get().GetName().GetText(), "Sound");
  // Compares against 0.2f widened to double, which is the value a float 0.2 becomes, not the
  // double 0.2.
  EXPECT_EQ(SoundModality::Get().GetDelayPerDistance(), static_cast<double>(0.2f));
  AddSoundModality(nullptr, 1.0f, 1.0f, {}, 0, nullptr);  // no sense manager: nothing happens
}

}  // namespace
}  // namespace tvk::test
