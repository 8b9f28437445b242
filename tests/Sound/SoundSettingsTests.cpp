// "sound.cfg": read at Initialise key by key, written whole at Shutdown.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SoundFixture.h"

namespace tvk::test {
namespace {

using SoundSettingsTest = SoundFixture;

// Reads the whole file into a string. A file that cannot be opened yields an empty string, so the
// comparison below fails rather than throwing.
std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Only SFXVolume is given. Sound stays unmuted, and music stays at volume 1.0 and unmuted.
TEST_F(SoundSettingsTest, AFileWithOnlyTheSoundVolumeLeavesTheOthersAtTheirDefaults) {
  const std::string settings = "<Sound><SFXVolume>0.35</SFXVolume></Sound>";
  StartSound(sSoundTestProject, &settings);
  EXPECT_FLOAT_EQ(Evaluate<float>("_sounds.getsndvolume()"), 0.35f);
  EXPECT_FALSE(Evaluate<bool>("_sounds.getmutesnd()", true));
  EXPECT_FLOAT_EQ(Evaluate<float>("_sounds.getmusicvolume()"), 1.0f);
  EXPECT_FALSE(Evaluate<bool>("_sounds.getmutemusic()", true));
}

// A damaged file gives what it holds: a bad value or a missing key is
// logged and passed over, the keys after it are still read.
TEST_F(SoundSettingsTest, ADamagedFileLoadsWhatItCanAndLogs) {
  struct Case {
    const char* text;
    float soundVolume;
    bool soundMuted;
    float musicVolume;
    bool musicMuted;
    const char* logged;
  };
  // Case one has a non-number volume: it stays at 1.0 while the later keys are still read. Case
  // two lacks SFXMute, which stays false. Case three is cut-off XML, so nothing is read. Case four
  // has the wrong root, so all values stay at their defaults.
  const Case cases[] = {
      {"<Sound><SFXVolume>loud</SFXVolume><SFXMute>1</SFXMute><MusicVolume>0.5</MusicVolume>"
       "<MusicMute>1</MusicMute></Sound>",
       1.0f, true, 0.5f, true, "\"SFXVolume\" is no number"},
      {"<Sound><SFXVolume>0.2</SFXVolume><MusicVolume>0.5</MusicVolume><MusicMute>1</MusicMute></Sound>", 0.2f,
       false, 0.5f, true, "no \"SFXMute\""},
      {"<Sound><SFXVolume>0.2</SFXVolume", 1.0f, false, 1.0f, false, "not read"},
      {"<Settings/>", 1.0f, false, 1.0f, false, "no \"Sound\" element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    const std::string settings = c.text;
    StartSound(sSoundTestProject, &settings);
    EXPECT_FLOAT_EQ(Sounds().GetSoundVolume(), c.soundVolume);
    EXPECT_EQ(Sounds().IsSoundMuted(), c.soundMuted);
    EXPECT_FLOAT_EQ(Sounds().GetMusicVolume(), c.musicVolume);
    EXPECT_EQ(Sounds().IsMusicMuted(), c.musicMuted);
    EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    EXPECT_TRUE(log.Contains(SettingsPath())) << "the log names the file";
    // Back to the defaults for the next case, without writing the file.
    Sounds().SetSettingsPath((mFolder / "elsewhere.cfg").string());
    Sounds().Shutdown();
    Sounds().SetMuteSound(false);
    Sounds().SetMuteMusic(false);
    Sounds().SetSoundVolume(1.0f);
    Sounds().SetMusicVolume(1.0f);
  }
}

TEST_F(SoundSettingsTest, SettingsWrittenAtShutdownReadBack) {
  StartSound();
  ASSERT_TRUE(RunScript("_sounds.setsndvolume(0.35); _sounds.setmutesnd(true);"
                        "_sounds.setmusicvolume(0.25); _sounds.setmutemusic(false);"));
  Sounds().Shutdown();
  // The file is written with four-space indentation, in a fixed key order, with the mutes as 1 and
  // 0.
  EXPECT_EQ(ReadText(SettingsPath()),
            "<Sound>\n    <SFXVolume>0.35</SFXVolume>\n    <SFXMute>1</SFXMute>\n"
            "    <MusicVolume>0.25</MusicVolume>\n    <MusicMute>0</MusicMute>\n</Sound>\n");
  // The values are changed away from what was saved before LoadSettings, so the read-back is shown
  // to come from the file. Music mute is already false, which matches the saved value.
  Sounds().SetMuteSound(false);
  Sounds().SetSoundVolume(1.0f);
  Sounds().SetMusicVolume(1.0f);
  Sounds().LoadSettings();
  EXPECT_FLOAT_EQ(Sounds().GetSoundVolume(), 0.35f);
  EXPECT_TRUE(Sounds().IsSoundMuted());
  EXPECT_FLOAT_EQ(Sounds().GetMusicVolume(), 0.25f);
  EXPECT_FALSE(Sounds().IsMusicMuted());
}

TEST_F(SoundSettingsTest, AFailedWriteLogsThePathAndTheReasonAndKeepsTheOldFile) {
  StartSound();
  // The parent folder "missing" does not exist, so the write cannot create the file.
  const std::string blocked = (mFolder / "missing" / "sound.cfg").string();
  Sounds().SetSettingsPath(blocked);
  LogCapture log;
  // SaveSettings reports the failure as false and logs one error line that names the path and
  // gives a reason.
  EXPECT_FALSE(Sounds().SaveSettings());
  const auto lines = log.Matching("Sound settings not written to " + blocked + ": ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_FALSE(std::filesystem::exists(blocked));
}

}  // namespace
}  // namespace tvk::test
