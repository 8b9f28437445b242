// The three settings files of the per-user folder, each started and saved as
// the game does, when the file there could not be read: its bytes are kept
// aside before the new settings replace it, and the log names both files.
//
// Every row runs the owners in a child process: as root, the child drops to
// another user, since root reads a file whatever its mode. The window opens
// on the display there too, so that this process never starts the video
// library whose display connection a child would share.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../LoggedChild.h"
#include "Graphics/GraphicsManager.h"
#include "Sound/SoundManager.h"
#include "mrl/Game.h"
#include "mrl/LogManager.h"
#include "vlm/Core/Game.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Xml/Document.h"

namespace {

namespace fs = std::filesystem;

// A settings kind: its file, its root element, and what a player's file
// of values other than the defaults holds.
struct Kind {
  const char* file;
  const char* root;
  const char* text;
};

const Kind kKinds[] = {
    {"window.cfg", "GameWindowSettings",
     "<GameWindowSettings><String name=\"Title\">Old title</String><Uint32 name=\"Style\">2</Uint32>"
     "<GameWindowSize name=\"Resolution\"><Uint32 name=\"Width\">1024</Uint32><Uint32 name=\"Height\">768</Uint32>"
     "<Uint16 name=\"BitsPerPixel\">32</Uint16></GameWindowSize></GameWindowSettings>"},
    {"graphics.cfg", "Graphics", "<Graphics><Gamma>2.2</Gamma><ImageTimeLimit>2.5</ImageTimeLimit></Graphics>"},
    {"sound.cfg", "Sound",
     "<Sound><SFXVolume>0.3</SFXVolume><SFXMute>1</SFXMute><MusicVolume>0.2</MusicVolume>"
     "<MusicMute>1</MusicMute></Sound>"},
};

// What a row leaves at a settings name before the game starts.
enum class State { Unreadable, Truncated, Empty, Garbage, NoRootElement, Absent, ReadFine };

struct Row {
  const char* name;
  State state;
  bool keptAside;
};

std::string OldBytes(const Kind& kind, State state) {
  const std::string text = kind.text;
  switch (state) {
    case State::Truncated:
      return text.substr(0, text.size() / 2);
    case State::Empty:
      return "";
    case State::Garbage:
      return "\x7f" "ELF\x01\xff\xfe not settings <<";
    case State::NoRootElement:
      return "<Settings/>";
    default:
      return text;
  }
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The window, graphics and sound owners, each loading its file and saving
// it at shutdown as the game does.
void RunOwners(const fs::path& folder) {
  vlm::GameWindow::sSettingsFile = mrl::FileInfo((folder / "window.cfg").string());
  {
    vlm::Game game("Tavik");
    game.Initialise();
    game.Shutdown();
  }
  mrl::Game game("Settings");
  {
    tvk::GraphicsManager graphics(game);
    graphics.mSettingsPath = (folder / "graphics.cfg").string();
    graphics.LoadSettings();
    graphics.Shutdown();
  }
  tvk::SoundManager sounds(game);
  sounds.SetOutput(snd::Output::Loopback);
  sounds.SetSettingsPath((folder / "sound.cfg").string());
  sounds.Initialise();
  sounds.Shutdown();
}

bool IsSettingsFile(const fs::path& path, const char* root) {
  try {
    vlm::xml::Document document;
    document.LoadFile(path.string());
    return static_cast<bool>(document.FirstChildElement(root));
  } catch (const std::exception&) {
    return false;
  }
}

class UnreadSettingsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the window needs a display";
    char pattern[] = "/tmp/tvk_settings_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mFolder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!mFolder.empty()) fs::remove_all(mFolder, ignored);
  }

  // The row's files, owned by the user the child runs as.
  void Prepare(const Row& row) {
    for (const Kind& kind : kKinds) {
      const fs::path path = mFolder / kind.file;
      if (row.state == State::Absent) continue;
      std::ofstream(path, std::ios::binary) << OldBytes(kind, row.state);
      if (row.state == State::Unreadable) fs::permissions(path, fs::perms::none);
      GiveToChild(path);
    }
    GiveToChild(mFolder);
  }
  static void GiveToChild(const fs::path& path) { childtest::GiveToChild(path.string()); }

  fs::path mFolder;
};

TEST_F(UnreadSettingsFilesTest, AFileThatCouldNotBeReadIsKeptAsideBeforeTheSaveReplacesIt) {
  const Row rows[] = {
      {"unreadable", State::Unreadable, true},  {"truncated", State::Truncated, true},
      {"empty", State::Empty, true},            {"garbage", State::Garbage, true},
      {"no root element", State::NoRootElement, true}, {"absent", State::Absent, false},
      {"read fine", State::ReadFine, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Prepare(row);
    const childtest::ChildRun run = childtest::RunLoggedInChild([this] { RunOwners(mFolder); });
    EXPECT_TRUE(run.EndedWell()) << "the child ended with status " << run.status;
    const std::vector<std::string>& log = run.log;
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(kind.file);
      const fs::path path = mFolder / kind.file;
      const fs::path kept = mFolder / (std::string(kind.file) + ".unread");
      EXPECT_TRUE(IsSettingsFile(path, kind.root)) << "the new settings were saved";
      EXPECT_EQ(fs::exists(kept), row.keptAside);
      size_t naming = 0;
      for (const std::string& line : log)
        if (line.find(path.string()) != std::string::npos && line.find(kept.string()) != std::string::npos) ++naming;
      EXPECT_EQ(naming, row.keptAside ? 1u : 0u) << "one line names the file and its kept copy";
      if (!row.keptAside || !fs::exists(kept)) continue;
      // Root reads any mode; another user reads the copy once it is its own.
      fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(ReadWhole(kept), OldBytes(kind, row.state)) << "the kept copy holds the old bytes";
      fs::remove(kept);
    }
    for (const Kind& kind : kKinds) fs::remove(mFolder / kind.file);
  }
}

}  // namespace
