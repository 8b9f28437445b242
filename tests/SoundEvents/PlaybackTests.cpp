// What the mix sounds like: levels, pitch, 3D panning, fades, sustain loops.
#include "SoundTestSupport.h"

namespace snd::test {
namespace {

class PlaybackTest : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    // The ASSERT in SetUp ends the test if the shared project cannot be loaded.
    ASSERT_EQ(LoadProject(sTestProject), Result::Ok);
  }
};

// Runs the same check across held files of each kind, a nested-group event and a stream.
class FormatTest : public PlaybackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FormatTest, PlayedEventSoundsAndStoppedOneFallsSilentAfterItsFadeOut) {
  Event event = Play(GetParam());
  EXPECT_GT(Rms(Render(0.25)), 0.05);
  ASSERT_EQ(event.Stop(true), Result::Ok);
  // Stop(true) skips the fade, so 0.1 s later the output is silent.
  EXPECT_LT(Rms(Render(0.1)), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Files, FormatTest,
                         ::testing::Values("SOUND/wav", "SOUND/ogg", "SOUND/flac", "SOUND/sub/deep", "MUSIC/stream"));

TEST_F(PlaybackTest, StopFadesOutOverTheEventsFadeTimeThenFallsSilent) {
  Event event = Play("SOUND/tone");
  SetParameter(event, "PARAM_GlobalVolume", 1.0f);
  const double full = Rms(Render(0.2));
  // Stop without true fades out instead of cutting off.
  ASSERT_EQ(event.Stop(), Result::Ok);
  const std::vector<float> fading = Render(0.05);
  const double during = Rms(fading);
  // During the first 50 ms of the fade the level sits between 10 % and 90 % of full.
  EXPECT_GT(during, 0.1 * full);
  EXPECT_LT(during, 0.9 * full);
  // Another 0.1 s covers the rest of the fade; the instance is then inactive and the output
  // silent.
  Render(0.1);
  EXPECT_FALSE(IsActive(event));
  EXPECT_LT(Rms(Render(0.2)), 1e-4);
}

TEST_F(PlaybackTest, ReleasedInstanceFinishesItsFadeOutBeforeFallingSilent) {
  Event event = Play("SOUND/tone");
  SetParameter(event, "PARAM_GlobalVolume", 1.0f);
  Render(0.1);
  event.Stop();
  event.Release();
  // Release after Stop does not cut the fade short; it is still audible 50 ms later.
  EXPECT_GT(Rms(Render(0.05)), 0.01);
  Render(0.1);
  EXPECT_LT(Rms(Render(0.1)), 1e-4);
}

TEST_F(PlaybackTest, VolumeParameterScalesTheLevel) {
  Event event = Play("SOUND/tone");
  SetParameter(event, "PARAM_GlobalVolume", 1.0f);
  Render(0.1);
  const double full = Rms(Render(0.3));
  SetParameter(event, "PARAM_GlobalVolume", 0.5f);
  // Each change is followed by 0.1 s of rendering so the level settles before it is measured.
  Render(0.1);
  EXPECT_NEAR(Rms(Render(0.3)) / full, 0.5, 0.05);
  SetParameter(event, "PARAM_GlobalVolume", 0.0f);
  Render(0.1);
  EXPECT_LT(Rms(Render(0.3)), 1e-4);
  // Volume 0 silences the instance but does not end it.
  EXPECT_TRUE(IsActive(event));
}

TEST_F(PlaybackTest, PitchParameterShiftsTheZeroCrossingRate) {
  Event event = Play("SOUND/tone");
  SetParameter(event, "PARAM_GlobalVolume", 1.0f);
  Render(0.1);
  // The zero-crossing rate at the default pitch serves as the baseline for the ratio below.
  const double normal = ZeroCrossingRate(Render(0.3));
  EXPECT_NEAR(normal, 882.0, 30.0);
  SetParameter(event, "PARAM_GlobalPitch", 1.0f);  // maps onto twice the speed
  Render(0.1);
  EXPECT_NEAR(ZeroCrossingRate(Render(0.3)) / normal, 2.0, 0.1);
}

TEST_F(PlaybackTest, EventOnTheListenersRightIsLouderRightUntilTheListenerTurns) {
  const Vector origin{0, 0, 0}, ahead{0, 0, -1}, behind{0, 0, 1}, up{0, 1, 0}, right{5, 0, 0};
  // The listener faces -z with +y up, so a source at +5 on x is on its right.
  mEvents->Set3DListenerAttributes(0, &origin, &origin, &ahead, &up);
  Event event = Get("SOUND/spot");
  event.Set3DAttributes(&right, &origin, &ahead);
  event.Start();
  Render(0.1);
  std::vector<float> facing = Render(0.3);
  // Channel 1 is more than 1.5 times louder than channel 0.
  EXPECT_GT(Rms(facing, 1), 1.5 * Rms(facing, 0));
  // Facing +z puts the same source on the left, so the balance reverses.
  mEvents->Set3DListenerAttributes(0, &origin, &origin, &behind, &up);
  Render(0.1);
  std::vector<float> turned = Render(0.3);
  EXPECT_GT(Rms(turned, 0), 1.5 * Rms(turned, 1));
}

TEST_F(PlaybackTest, DistantThreeDEventIsQuieter) {
  const Vector origin{0, 0, 0}, ahead{0, 0, -1}, up{0, 1, 0}, nearby{0, 0, -1}, far{0, 0, -20};
  mEvents->Set3DListenerAttributes(0, &origin, &origin, &ahead, &up);
  Event event = Get("SOUND/spot");
  event.Set3DAttributes(&nearby, nullptr);
  event.Start();
  Render(0.1);
  const double close = Rms(Render(0.2));
  // The source moves from 1 to 20 units ahead; after settling, its level is below a fifth of the
  // close level.
  event.Set3DAttributes(&far, nullptr);
  Render(0.1);
  EXPECT_LT(Rms(Render(0.2)), 0.2 * close);
}

TEST_F(PlaybackTest, OneShotLosesChannelsActiveAtItsEndButPausedOneKeepsIt) {
  Event oneShot = Play("SOUND/click");
  Event paused = Play("SOUND/click");
  ASSERT_EQ(paused.SetPaused(true), Result::Ok);
  EXPECT_TRUE(IsActive(oneShot));
  Render(0.3);
  EXPECT_FALSE(IsActive(oneShot));
  // A paused instance keeps channels active past the point where the one-shot ended.
  EXPECT_TRUE(IsActive(paused));
  unsigned state = 0;
  // The ended one-shot's handle is still valid; only its playing flag is cleared.
  ASSERT_EQ(oneShot.GetState(state), Result::Ok);
  EXPECT_EQ(state & EVENT_STATE_PLAYING, 0u);
  paused.SetPaused(false);
  // Unpausing resumes the sound, and it then ends like the one-shot did.
  EXPECT_GT(Rms(Render(0.05)), 0.01);
  Render(0.2);
  EXPECT_FALSE(IsActive(paused));
}

// Runs the same sustain check on a held event and a streamed one.
class SustainTest : public PlaybackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SustainTest, SustainLoopHoldsUntilKeyOffThenTheTailPlaysAndEnds) {
  Event event = Play(GetParam());
  Render(1.0);  // far longer than the file: the sustain region repeats
  EXPECT_TRUE(IsActive(event));
  EventParameter key;
  ASSERT_EQ(event.GetParameter("PARAM_Key", key), Result::Ok);
  ASSERT_EQ(key.KeyOff(), Result::Ok);
  EXPECT_GT(Rms(Render(0.15)), 0.05);  // the tail
  EXPECT_TRUE(IsActive(event));
  Render(0.45);  // the tail, and for a stream what was queued before key-off
  EXPECT_FALSE(IsActive(event));
}

INSTANTIATE_TEST_SUITE_P(Sounds, SustainTest, ::testing::Values("SOUND/swell", "SOUND/swellstream"));

TEST_F(PlaybackTest, StreamLoopsPastTheEndOfItsFile) {
  Event event = Play("MUSIC/stream");
  // 1.2 s is past the end of the stream's file, yet it is still active and audible.
  Render(1.2);
  EXPECT_TRUE(IsActive(event));
  EXPECT_GT(Rms(Render(0.2)), 0.05);
}

}  // namespace
}  // namespace snd::test
