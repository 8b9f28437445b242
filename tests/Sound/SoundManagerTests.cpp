// The sound manager through its script class on "_sounds", on the loopback
// device: volumes, mute, fades, categories, key-off, the listener and the
// settings file.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ObjectComponents/Physics.h"
#include "Physics/Body.h"
#include "SoundFixture.h"
#include "SoundTestSupport.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

using snd::test::Rms;

class SoundManagerTest : public SoundFixture {
 protected:
  // Every test starts the manager on the test project.
  void SetUp() override {
    SoundFixture::SetUp();
    StartSound();
  }
};

TEST_F(SoundManagerTest, VolumesAndPitchAreClampedToTheUnitRange) {
  // 1.5 is clamped to 1, then −1 to 0 and 3 to 1.
  ASSERT_TRUE(RunScript("_sounds.setsndvolume(1.5);"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_sounds.getsndvolume()"), 1.0f);
  ASSERT_TRUE(RunScript("_sounds.setsndvolume(-1); _sounds.setmusicvolume(3);"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_sounds.getsndvolume()"), 0.0f);
  EXPECT_FLOAT_EQ(Evaluate<float>("_sounds.getmusicvolume()"), 1.0f);

  // A pitch of 2 is clamped to 1 and reaches the playing tone's PARAM_GlobalPitch.
  ASSERT_TRUE(RunScript("_sounds.playsnd(\"tone\"); _sounds.setsndpitch(2);"));
  EXPECT_FLOAT_EQ(Sounds().GetPitch(), 1.0f);
  const auto tones = Instances(Sounds().GetSoundInstances(), "tone");
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_FLOAT_EQ(ParameterOf(tones[0], "PARAM_GlobalPitch"), 1.0f) << "the playing sound gets the new pitch";
}

TEST_F(SoundManagerTest, APlayedSoundSoundsAndAStoppedOneFallsSilentAfterItsFadeOut) {
  ASSERT_TRUE(RunScript("_sounds.playsnd(\"tone\");"));
  EXPECT_GT(Rms(Seconds(0.25)), 0.05);
  // Stopping a name that was never played is accepted.
  ASSERT_TRUE(RunScript("_sounds.stopsnd(\"tone\"); _sounds.stopsnd(\"never played\");"));
  EXPECT_TRUE(Instances(Sounds().GetSoundInstances(), "tone").empty());
  Seconds(0.15);  // the event's fade-out is 0.1 s
  EXPECT_LT(Rms(Seconds(0.2)), 1e-4);
}

TEST_F(SoundManagerTest, MuteSilencesNewSoundAmbientAndUIInstancesAndUnmuteRestoresThem) {
  // Mute sets PARAM_GlobalVolume to 0 on instances of all three kinds, even though the volume is
  // 0.5.
  ASSERT_TRUE(RunScript("_sounds.setsndvolume(0.5); _sounds.setmutesnd(true);"
                        "_sounds.playsnd(\"tone\"); _sounds.playambient(\"hum\"); _sounds.PlayUI(\"tone\");"));
  const auto sound = Instances(Sounds().GetSoundInstances(), "tone");
  const auto ambient = Instances(Sounds().GetAmbientInstances(), "hum");
  const auto ui = Instances(Sounds().GetUIInstances(), "tone");
  ASSERT_EQ(sound.size(), 1u);
  ASSERT_EQ(ambient.size(), 1u);
  ASSERT_EQ(ui.size(), 1u);
  for (const snd::Event& event : {sound[0], ambient[0], ui[0]}) EXPECT_FLOAT_EQ(ParameterOf(event, "PARAM_GlobalVolume"), 0.0f);
  EXPECT_LT(Rms(Seconds(0.2)), 1e-4);

  // With a fade factor of 0.5, sound and ambient get fade × volume, UI the volume alone.
  ASSERT_TRUE(RunScript("_sounds.FadeAll(0.5, 0.01);"));
  Frames(2);
  ASSERT_TRUE(RunScript("_sounds.setmutesnd(false);"));
  EXPECT_TRUE(Evaluate<bool>("!_sounds.getmutesnd()"));
  EXPECT_FLOAT_EQ(ParameterOf(sound[0], "PARAM_GlobalVolume"), 0.25f);
  EXPECT_FLOAT_EQ(ParameterOf(ambient[0], "PARAM_GlobalVolume"), 0.25f);
  EXPECT_FLOAT_EQ(ParameterOf(ui[0], "PARAM_GlobalVolume"), 0.5f);
  EXPECT_GT(Rms(Seconds(0.2)), 0.05);
}

TEST_F(SoundManagerTest, FadeAllMovesBothFactorsAtOneOverTheSecondsAndEndsExactlyOnTheTarget) {
  // Fading to 0 over 2 s moves both factors 0.5 per second. After 1 s they are 0.5, and the
  // theme's volume is 0.8 × 0.5 = 0.4.
  ASSERT_TRUE(RunScript("_sounds.setmusicvolume(0.8); _sounds.playmusic(\"theme\"); _sounds.FadeAll(0, 2);"));
  EXPECT_FALSE(Evaluate<bool>("_sounds.FadeAllComplete()", true));
  Seconds(1.0);
  EXPECT_NEAR(Sounds().GetSoundFade(), 0.5f, 1e-4);
  EXPECT_NEAR(Sounds().GetMusicFade(), 0.5f, 1e-4);
  const auto music = Instances(Sounds().GetMusicInstances(), "theme");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_NEAR(ParameterOf(music[0], "PARAM_GlobalVolume"), 0.4f, 1e-4);
  Seconds(1.0);
  // One frame past 2 s covers the rounding of the accumulated steps; the factors then equal 0
  // exactly.
  Frames(1);
  EXPECT_EQ(Sounds().GetSoundFade(), 0.0f);
  EXPECT_EQ(Sounds().GetMusicFade(), 0.0f);
  EXPECT_TRUE(Evaluate<bool>("_sounds.FadeAllComplete()"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_sounds.getmusicvolume()"), 0.8f) << "only the factor moves";
  EXPECT_FLOAT_EQ(ParameterOf(music[0], "PARAM_GlobalVolume"), 0.0f);

  // No time, or a negative one, reaches the target at the next frame
  // instead of moving away from it for ever.
  for (const char* seconds : {"0", "-2"}) {
    ASSERT_TRUE(RunScript(std::string("_sounds.FadeAll(1, ") + seconds + ");"));
    Frames(1);
    EXPECT_TRUE(Evaluate<bool>("_sounds.FadeAllComplete()")) << seconds;
    EXPECT_EQ(Sounds().GetSoundFade(), 1.0f);
    // Puts the factors back at 0, so each case starts its fade from the same value.
    ASSERT_TRUE(RunScript("_sounds.FadeAll(0, 0.01);"));
    Frames(2);
  }
}

TEST_F(SoundManagerTest, FinishedInstancesAreReleasedExceptAmbientOnesWhichStayUntilStopped) {
  ASSERT_TRUE(RunScript("_sounds.playsnd(\"click\"); _sounds.playambient(\"blip\");"));
  const snd::Event ambient = Instances(Sounds().GetAmbientInstances(), "blip").at(0);
  // The ended click is released. The ended blip stays listed, but inactive, until stopambient
  // removes it.
  Seconds(0.5);  // both sounds last 0.1 s
  EXPECT_TRUE(Instances(Sounds().GetSoundInstances(), "click").empty());
  EXPECT_EQ(Instances(Sounds().GetAmbientInstances(), "blip").size(), 1u);
  EXPECT_FALSE(IsActive(ambient));
  ASSERT_TRUE(RunScript("_sounds.stopambient(\"blip\");"));
  EXPECT_TRUE(Instances(Sounds().GetAmbientInstances(), "blip").empty());
}

TEST_F(SoundManagerTest, PausingSoundLeavesMusicAndPausingMusicTakesAmbienceAlong) {
  ASSERT_TRUE(RunScript("_sounds.playsnd(\"tone\"); _sounds.playmusic(\"theme\"); _sounds.playambient(\"hum\");"));
  const snd::Event sound = Instances(Sounds().GetSoundInstances(), "tone").at(0);
  const snd::Event music = Instances(Sounds().GetMusicInstances(), "theme").at(0);
  const snd::Event ambient = Instances(Sounds().GetAmbientInstances(), "hum").at(0);
  auto paused = [](const snd::Event& event) {
    bool value = false;
    event.GetPaused(value);
    return value;
  };
  // Pausing sound leaves music and ambience playing. Pausing music pauses ambience too, so the
  // whole mix then falls silent.
  ASSERT_TRUE(RunScript("_sounds.pausesnd(true);"));
  EXPECT_TRUE(Evaluate<bool>("_sounds.SNDPaused()"));
  EXPECT_TRUE(paused(sound));
  EXPECT_FALSE(paused(music));
  EXPECT_FALSE(paused(ambient));
  Seconds(1.0);
  EXPECT_EQ(Instances(Sounds().GetSoundInstances(), "tone").size(), 1u) << "a paused sound keeps its voice";
  ASSERT_TRUE(RunScript("_sounds.pausemusic(true);"));
  EXPECT_TRUE(Evaluate<bool>("_sounds.MUSICPaused()"));
  EXPECT_TRUE(paused(music));
  EXPECT_TRUE(paused(ambient));
  EXPECT_LT(Rms(Seconds(0.1)), 1e-4);
  // After unpausing, chain mode leaves PARAM_ChainVolume at 1 on music and ambience.
  ASSERT_TRUE(RunScript("_sounds.pausesnd(false); _sounds.pausemusic(false); _sounds.ChainMode(true);"));
  EXPECT_FALSE(paused(sound));
  EXPECT_FLOAT_EQ(ParameterOf(music, "PARAM_ChainVolume"), 1.0f);
  EXPECT_FLOAT_EQ(ParameterOf(ambient, "PARAM_ChainVolume"), 1.0f);
}

TEST_F(SoundManagerTest, KeyOffWithoutTheKeyParameterWarnsOnceAndKeysOffNone) {
  // Plays two instances of plain, which has no PARAM_Key. Keying off a name never played happens
  // before the capture begins.
  ASSERT_TRUE(RunScript("_sounds.playsnd(\"plain\"); _sounds.playsnd(\"plain\"); _sounds.keyoffsnd(\"never\");"));
  LogCapture log;
  ASSERT_TRUE(RunScript("_sounds.keyoffsnd(\"plain\");"));
  // Only one warning is logged for the name, not one per instance. The tone has PARAM_Key, so
  // keying it off logs no warning.
  const auto warnings = log.Matching("WARNING: Unable to key off sound: plain - ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, mrl::LOG_WARNING);
  log.Clear();
  ASSERT_TRUE(RunScript("_sounds.playsnd(\"tone\"); _sounds.keyoffsnd(\"tone\");"));
  EXPECT_TRUE(log.Matching("Unable to key off").empty());
}

TEST_F(SoundManagerTest, TheListenerFollowsThePlayerOrTheCamera) {
  MakeCamera({0.0f, 4.0f, 6.0f});
  Frames(1);
  // The listener takes the camera's position, with up along +Y and forward along −Z.
  EXPECT_EQ(Sounds().GetListenerPosition(), (mrl::Vector3<float>{0.0f, 4.0f, 6.0f})) << "no player: the camera";
  EXPECT_EQ(Sounds().GetListenerUp(), (mrl::Vector3<float>{0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(Sounds().GetListenerForward(), (mrl::Vector3<float>{0.0f, 0.0f, -1.0f}));

  MakeAt("Ruveveve", {10.0f, 1.0f, 2.0f});
  Frames(1);
  // With Ruveveve present, the listener sits 1 above it, at y = 1 + 1 = 2, while the range
  // position is Ruveveve's own.
  EXPECT_EQ(Sounds().GetListenerPosition(), (mrl::Vector3<float>{10.0f, 2.0f, 2.0f}));
  EXPECT_EQ(Sounds().GetRangePosition(), (mrl::Vector3<float>{10.0f, 1.0f, 2.0f}));
  EXPECT_EQ(Sounds().GetListenerVelocity(), (mrl::Vector3<float>{0.0f, 0.0f, 0.0f}));

  // The player's physics body gives the listener its velocity.
  mrl::Object* player = mrl::ObjectManager::Instance().Get(mrl::Hash("Ruveveve"));
  OC::Physics* physics = player->GetComponents().Add<OC::Physics>();
  // The velocity set on the player's physics body reaches the listener at the next frame; before
  // the body was added it read zero.
  physics->GetBody()->mVelocity = {1.0f, 0.0f, -2.0f};
  Frames(1);
  EXPECT_EQ(Sounds().GetListenerVelocity(), (mrl::Vector3<float>{1.0f, 0.0f, -2.0f}));

  // With the camera as listener, both the listener and the range position take the camera's
  // position, and the velocity is zero.
  ASSERT_TRUE(RunScript("_sounds.SetCamAsListener(true);"));
  Frames(1);
  EXPECT_EQ(Sounds().GetListenerVelocity(), (mrl::Vector3<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(Sounds().GetListenerPosition(), (mrl::Vector3<float>{0.0f, 4.0f, 6.0f}));
  EXPECT_EQ(Sounds().GetRangePosition(), (mrl::Vector3<float>{0.0f, 4.0f, 6.0f}));

  // A player whose Transform a script removed counts as absent.
  ASSERT_TRUE(RunScript("_sounds.SetCamAsListener(false);"));
  Expose(mrl::ObjectManager::Instance().Get(mrl::Hash("Ruveveve")));
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Transform\");"));
  Frames(1);
  EXPECT_EQ(Sounds().GetListenerPosition(), (mrl::Vector3<float>{0.0f, 4.0f, 6.0f}));
}

// Destroying the active camera and then adding a player leaves the listener at the camera's last
// position.
TEST_F(SoundManagerTest, WithoutAnActiveCameraTheListenerStaysWhereItWas) {
  mrl::Object* camera = MakeCamera({1.0f, 2.0f, 3.0f});
  Frames(1);
  mrl::ObjectManager::Instance().Destroy(camera->GetName());
  MakeAt("Ruveveve", {10.0f, 0.0f, 0.0f});
  Frames(1);
  EXPECT_EQ(Sounds().GetListenerPosition(), (mrl::Vector3<float>{1.0f, 2.0f, 3.0f}));
}

TEST_F(SoundManagerTest, AThreeDimensionalSoundLeftOfTheListenerIsLouderOnTheLeft) {
  MakeCamera({0.0f, 0.0f, 0.0f});
  Frames(1);
  // The spot sound plays 3 to the left of a listener facing −Z. The RMS of channel 0 must exceed
  // 1.5 times that of channel 1.
  ASSERT_TRUE(RunScript("local p = mrl.Vector3f(); p.X = -3; _sounds.playsnd(\"spot\", p);"));
  const std::vector<float> mix = Seconds(0.3);
  EXPECT_GT(Rms(mix, 0), 1.5 * Rms(mix, 1));
}

}  // namespace
}  // namespace tvk::test
