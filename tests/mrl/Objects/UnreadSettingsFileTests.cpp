// Keeping the bytes of a settings file that could not be read aside before a
// save replaces it. The owners' table (tests/Core/Settings) runs it through
// the game's own loads and saves; these cases reach what those cannot
// easily: names already taken, none left, and a save after the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../../Core/Crash/TempFolder.h"
#include "mrl/AtomicFileWriter.h"
#include "mrl/LogManager.h"
#include "mrl/UnreadSettingsFile.h"

namespace {

namespace fs = std::filesystem;

class UnreadSettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(mFolder.Path().empty());
    mRoot = mFolder.Path();
    mPath = (mRoot / "s.cfg").string();
    auto logger = std::make_unique<mrl::MemoryLogger>();
    mLog = logger.get();
    mrl::LogManager::Instance().AddLogger("unread-test", std::move(logger));
  }
  void TearDown() override {
    mrl::LogManager::Instance().RemoveLogger("unread-test");
  }
  static void WriteText(const fs::path& path, const std::string& text) { TempFolder::WriteFile(path, text); }
  static std::string ReadText(const fs::path& path) { return TempFolder::ReadFile(path); }
  size_t FileCount() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(mRoot)) ++count;
    return count;
  }

  TempFolder mFolder;
  fs::path mRoot;
  std::string mPath;
  mrl::MemoryLogger* mLog = nullptr;
  mrl::UnreadSettingsFile mUnread;
};

// A copy of an earlier run keeps its name; the new one takes the next free
// name, once: the second save of the run replaces what the first wrote.
TEST_F(UnreadSettingsFileTest, TheBytesGoToTheNextFreeNameOnceARun) {
  WriteText(mPath, "<Sound><SFXVol");
  WriteText(mPath + ".unread", "an earlier run's copy");
  mUnread.LoadFailed(mPath);
  ASSERT_TRUE(mUnread.KeepAsideBeforeSave(mPath));
  EXPECT_EQ(mUnread.GetKeptPath(), mPath + ".unread-2");
  EXPECT_EQ(ReadText(mPath + ".unread-2"), "<Sound><SFXVol");
  EXPECT_EQ(ReadText(mPath + ".unread"), "an earlier run's copy");
  EXPECT_EQ(mLog->GetMessages().size(), 1u);
  EXPECT_TRUE(mLog->Contains(mPath + " could not be read; its bytes are kept as " + mPath + ".unread-2",
                             mrl::LOG_WARNING));

  ASSERT_TRUE(mrl::AtomicFileWriter(mPath).Write("<Sound/>"));
  EXPECT_TRUE(mUnread.KeepAsideBeforeSave(mPath));
  EXPECT_EQ(FileCount(), 3u);
  EXPECT_EQ(ReadText(mPath + ".unread-2"), "<Sound><SFXVol");
}

// With every name taken the file stays as it is and the save is refused.
TEST_F(UnreadSettingsFileTest, WithoutAFreeNameTheFileIsLeftAndTheSaveRefused) {
  WriteText(mPath, "garbage");
  WriteText(mPath + ".unread", "taken");
  for (unsigned n = 2; n <= mrl::UnreadSettingsFile::sMaxKeptNames; ++n)
    WriteText(mPath + ".unread-" + std::to_string(n), "taken");
  mUnread.LoadFailed(mPath);
  EXPECT_FALSE(mUnread.KeepAsideBeforeSave(mPath));
  EXPECT_EQ(ReadText(mPath), "garbage");
  EXPECT_TRUE(mUnread.GetKeptPath().empty());
  EXPECT_TRUE(mLog->Contains(mPath + " could not be read, and its bytes could not be kept aside (every name up to "
                             "s.cfg.unread-100 is taken)",
                             mrl::LOG_ERROR));
  EXPECT_TRUE(mLog->Contains("the new settings are not saved"));
}

// Nothing is kept of a link, a file gone since, a file read well, or another
// path than the one that failed.
TEST_F(UnreadSettingsFileTest, OnlyARegularFileThatFailedToLoadIsKept) {
  WriteText(mRoot / "target", "not settings");
  fs::create_symlink(mRoot / "target", mPath);
  mUnread.LoadFailed(mPath);
  EXPECT_TRUE(mUnread.KeepAsideBeforeSave(mPath));
  fs::remove(mPath);
  mUnread.LoadFailed(mPath);
  EXPECT_TRUE(mUnread.KeepAsideBeforeSave(mPath));
  WriteText(mPath, "garbage");
  mUnread.LoadFailed(mPath);
  mUnread.Clear();
  EXPECT_TRUE(mUnread.KeepAsideBeforeSave(mPath));
  mUnread.LoadFailed(mPath);
  EXPECT_TRUE(mUnread.KeepAsideBeforeSave((mRoot / "other.cfg").string()));
  EXPECT_EQ(FileCount(), 2u);
  EXPECT_TRUE(mLog->GetMessages().empty());
}

}  // namespace
