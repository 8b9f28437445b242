// The sound player component: names and aliases, the start radius, pausing,
// the shutdown tail, sound signals and its XML forms.
#include <string>

#include "AI/SenseManager.h"
#include "ObjectComponents/SoundPlayer.h"
#include "SoundFixture.h"
#include "SoundTestSupport.h"
#include "mrl/FileInfo.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

using snd::test::Rms;

// The component lists six Event entries, but "tone" appears twice, once carrying the name "beep".
// The player therefore ends up with five events and one alias, and both the alias test and the XML
// round trip count on that.
const char* const kPlayerEvents =
    "<Component type=\"SoundPlayer\"><Event name=\"beep\">tone</Event><Event>tone</Event>"
    "<Event>plain</Event><Event>signal</Event><Event>strengthonly</Event><Event>single</Event></Component>";

// Each test starts with sound running, a camera at the origin and one frame already run, so every
// player made later is measured against that listener.
class SoundPlayerTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    StartSound();
    MakeCamera({0.0f, 0.0f, 0.0f});
    Frames(1);  // the listener at the origin
  }

  // A player object at the position, handed to scripts as "_player".
  OC::SoundPlayer* MakePlayer(const mrl::Vector3<float>& position, const std::string& name = "Speaker") {
    mrl::Object* object = MakeAt(name, position, kPlayerEvents);
    Expose(object);
    // The script line runs after Expose, so _obj is the object just made. The returned pointer is
    // the same component the script's _player wraps, so C++ calls and script calls in a test act
    // on one player.
    EXPECT_TRUE(RunScript("_player <- _obj.getSoundPlayer();"));
    return object->GetComponents().Get<OC::SoundPlayer>();
  }
};

TEST_F(SoundPlayerTest, AnAliasAndItsEventNamePlayOneSoundEvent) {
  OC::SoundPlayer* player = MakePlayer({1.0f, 0.0f, 0.0f});
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->GetEvents().size(), 5u) << "a second \"Event\" with the same text adds nothing";
  const SoundEvent* soundEvent = player->Find("tone");
  ASSERT_NE(soundEvent, nullptr);
  // Play through the alias returns the very SoundEvent that Find gave for the event's own name, so
  // both names reach one object.
  EXPECT_EQ(player->Play("beep"), soundEvent);
  EXPECT_TRUE(Evaluate<bool>("_player.play(\"tone\") instanceof tvk.SoundEvent"));
  // Two instances: one from the C++ Play("beep") and one from the script play("tone"). The second
  // start adds to the first rather than replacing it.
  EXPECT_EQ(soundEvent->GetInstances().size(), 2u);
  // An unknown name answers null in script rather than failing the script.
  EXPECT_TRUE(Evaluate<bool>("_player.play(\"nothing\") == null"));
  EXPECT_GT(Rms(Seconds(0.2)), 0.05);
  // Stopping by the alias clears the instances started under either name.
  ASSERT_TRUE(RunScript("_player.stop(\"beep\");"));
  EXPECT_TRUE(soundEvent->GetInstances().empty());
}

TEST_F(SoundPlayerTest, ParametersComeFromTheEventAndFollowTheManager) {
  OC::SoundPlayer* player = MakePlayer({1.0f, 0.0f, 0.0f});
  float value = -1.0f;
  const SoundEvent* tone = player->Find("tone");
  EXPECT_FALSE(tone->GetParameter("PARAM_Key", value)) << "the key-off parameter is never set";
  // Before any manager setting is changed, the event already reports a global pitch of 0.5.
  ASSERT_TRUE(tone->GetParameter("PARAM_GlobalPitch", value));
  EXPECT_FLOAT_EQ(value, 0.5f);
  ASSERT_TRUE(RunScript("_player.play(\"tone\"); _sounds.setsndvolume(0.5); _sounds.setsndpitch(0.75);"));
  ASSERT_TRUE(tone->GetParameter("PARAM_GlobalVolume", value));
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_FLOAT_EQ(ParameterOf(tone->GetInstances().at(0), "PARAM_GlobalVolume"), 0.5f)
      << "a volume change updates the players at once";
  EXPECT_FLOAT_EQ(ParameterOf(tone->GetInstances().at(0), "PARAM_GlobalPitch"), 0.5f)
      << "a pitch change reaches the instance at the next update";
  // One frame carries the new pitch to the instance; without it the check below would still read
  // 0.5.
  Frames(1);
  EXPECT_FLOAT_EQ(ParameterOf(tone->GetInstances().at(0), "PARAM_GlobalPitch"), 0.75f);
}

TEST_F(SoundPlayerTest, PausedSoundGivesNullUntilResumed) {
  MakePlayer({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(RunScript("_sounds.pausesnd(true);"));
  // While sound is paused, play hands back no instance at all, not a paused one.
  EXPECT_TRUE(Evaluate<bool>("_player.play(\"tone\") == null"));
  ASSERT_TRUE(RunScript("_sounds.pausesnd(false);"));
  EXPECT_FALSE(Evaluate<bool>("_player.play(\"tone\") == null", true));
}

TEST_F(SoundPlayerTest, APlayerStartsUpToSeventeenUnitsFromTheListener) {
  struct Case {
    float distance;
    bool plays;
  };
  // The listener is at the origin and each player at (0, 0, d), so the distance is d. 17.0 plays
  // and 17.01 does not, which makes the limit inclusive; 3.0 is well inside it.
  for (const Case c : {Case{17.0f, true}, Case{17.01f, false}, Case{3.0f, true}}) {
    SCOPED_TRACE(c.distance);
    // Each case makes a new object with its own name, and MakePlayer rebinds _player to it, so
    // each play goes to the player just made.
    MakePlayer({0.0f, 0.0f, c.distance}, "Speaker" + std::to_string(c.distance));
    EXPECT_EQ(Evaluate<bool>("_player.play(\"tone\") != null"), c.plays);
  }
}

TEST_F(SoundPlayerTest, ARemovedPlayerSoundsOneMoreSecond) {
  MakePlayer({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(RunScript("_player.play(\"tone\"); _obj.removecmp(\"SoundPlayer\");"));
  // Removing the component hands its playing instance to a timed stop, counted by the manager.
  EXPECT_EQ(Sounds().GetTimedStopCount(), 1u);
  // Seconds advances the clock and returns what was rendered. The sound is still audible through
  // the first 0.9 s.
  EXPECT_GT(Rms(Seconds(0.9)), 0.05);
  // Another 0.15 s brings the total to 1.05 s, past the one-second tail, so the timed stop has
  // fired by the checks below.
  Seconds(0.15);
  EXPECT_EQ(Sounds().GetTimedStopCount(), 0u);
  EXPECT_LT(Rms(Seconds(0.2)), 1e-4);
  EXPECT_FALSE(RunScript("_player.play(\"tone\");")) << "the script instance is stale";
}

TEST_F(SoundPlayerTest, PlaySignalPostsTheEventsStrengthAndRangeOrNothing) {
  SenseManager* senses = mrl::Services::Get<SenseManager>();
  mrl::Object* object = MakeAt("Speaker", {2.0f, 0.0f, 0.0f}, kPlayerEvents);
  Expose(object);
  // The player is bound here by hand rather than through MakePlayer, so the test keeps the object
  // itself, which the signal's source must equal.
  ASSERT_TRUE(RunScript("_player <- _obj.getSoundPlayer(); _player.PlaySignal(\"signal\", 7);"));
  ASSERT_EQ(senses->GetSignalCount(), 1u);
  const SenseSignal& signal = senses->GetLastSignal();
  EXPECT_FLOAT_EQ(signal.strength, 0.75f);
  EXPECT_FLOAT_EQ(signal.intensity, 0.75f);
  EXPECT_FLOAT_EQ(signal.range, 4.0f) << "range 8 times the range scale 0.5";
  // The second argument of PlaySignal arrives unchanged as the signal's extra field.
  EXPECT_EQ(signal.extra, 7);
  EXPECT_EQ(signal.source, object);
  EXPECT_EQ(signal.position, (mrl::Vector3<float>{2.0f, 0.0f, 0.0f}));
  // Neither of these events carries both signal parameters, so neither call adds a signal and the
  // count stays at one.
  ASSERT_TRUE(RunScript("_player.PlaySignal(\"strengthonly\", 1); _player.PlaySignal(\"tone\", 1);"));
  EXPECT_EQ(senses->GetSignalCount(), 1u) << "an event without both parameters posts nothing";
}

TEST_F(SoundPlayerTest, TheAnyGroupSearchStopsAtTheFirstGroupThatRefuses) {
  OC::SoundPlayer* player = MakePlayer({1.0f, 0.0f, 0.0f});
  EXPECT_NE(player->Play("single"), nullptr);
  EXPECT_EQ(player->Play("single"), nullptr) << "SOUND refuses; MUSIC's event of that name is not tried";
}

TEST_F(SoundPlayerTest, KeyOffLeavesTheSustainAndStopAllEndsEverything) {
  OC::SoundPlayer* player = MakePlayer({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(RunScript("_player.play(\"tone\"); _player.play(\"plain\");"));
  LogCapture log;
  ASSERT_TRUE(RunScript("_player.keyoff(\"beep\"); _player.keyoff(\"plain\");"));
  // Exactly one of the two key-offs fails; the match count makes a second warning fail the test
  // too.
  EXPECT_EQ(log.Matching("WARNING: Unable to key off sound instance: ").size(), 1u);
  ASSERT_TRUE(RunScript("_player.stopall();"));
  // stopall empties every event, including the one that was keyed off and left to play its tail.
  for (const auto& [name, soundEvent] : player->GetEvents()) EXPECT_TRUE(soundEvent.GetInstances().empty()) << name;
}

TEST_F(SoundPlayerTest, WithoutTransformThePlayerLogsAndPlaysNothing) {
  LogCapture log;
  // The object has the component but no Transform. Creation logs an error naming the object, and
  // the component still exists but will not play.
  mrl::Object* object = Make("Ghost", std::string("<Object>") + kPlayerEvents + "</Object>");
  EXPECT_TRUE(log.Contains("Ghost: its SoundPlayer component needs a Transform", mrl::LOG_ERROR));
  EXPECT_EQ(object->GetComponents().Get<OC::SoundPlayer>()->Play("tone"), nullptr);

  // A Transform removed later: nothing plays and nothing reads the old one.
  OC::SoundPlayer* player = MakePlayer({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(RunScript("_player.play(\"tone\"); _obj.removecmp(\"Transform\");"));
  // Two frames run updates with the Transform gone before the next Play is tried.
  Frames(2);
  EXPECT_EQ(player->Play("tone"), nullptr);
}

TEST_F(SoundPlayerTest, TheXmlFormsWriteAndReadBackAndDamageStaysInside) {
  OC::SoundPlayer* player = MakePlayer({1.0f, 0.0f, 0.0f});
  const std::string path = (mFolder / "player.xml").string();
  // Serialise writes the player to a file. A fresh component on a bare object reads it back with
  // all five events and the "beep" alias.
  player->Serialise(mrl::FileInfo(path));
  mrl::Object* copy = Read("Copy", "<Object/>");
  auto* read = copy->GetComponents().Add<OC::SoundPlayer>();
  read->Deserialise(mrl::FileInfo(path));
  EXPECT_EQ(read->GetEvents().size(), 5u);
  ASSERT_EQ(read->GetAliases().size(), 1u);
  EXPECT_EQ(read->GetAliases().at("beep"), "tone");

  LogCapture log;
  // The file is cut off inside an element; the error names the file.
  Write("broken.xml", "<Component><Event>tone");
  read->Deserialise(mrl::FileInfo((mFolder / "broken.xml").string()));
  EXPECT_TRUE(log.Contains("broken.xml", mrl::LOG_ERROR));
  log.Clear();
  Write("empty.xml", "<Component><Event name=\"x\"/><Event>click</Event></Component>");
  // A fresh component is used, so its count reflects only this file and not the earlier load.
  auto* other = Read("Other", "<Object/>")->GetComponents().Add<OC::SoundPlayer>();
  other->Deserialise(mrl::FileInfo((mFolder / "empty.xml").string()));
  // The first Event has a name but no text, so it is skipped with a line-numbered error. The
  // second is still read, and no alias is made because the skipped entry carried the name.
  EXPECT_TRUE(log.Contains("empty.xml:1: SoundPlayer \"Event\" skipped: it names no event.", mrl::LOG_ERROR));
  EXPECT_EQ(other->GetEvents().size(), 1u) << "the rest is read";
  EXPECT_TRUE(other->GetAliases().empty());
}

}  // namespace
}  // namespace tvk::test
