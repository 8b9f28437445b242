#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/ReporterSettings.h"
#include "TempFolder.h"
#include "mrl/LogManager.h"

namespace {

const char* const kPassword = "s3cret-Pa55";

class ReporterSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto logger = std::make_unique<mrl::MemoryLogger>();
    mLog = logger.get();
    mrl::LogManager::Instance().AddLogger("Test", std::move(logger));
  }
  void TearDown() override {
    // Whatever happened, the password was never logged.
    for (const auto& message : mLog->GetMessages())
      EXPECT_EQ(message.text.find(kPassword), std::string::npos) << message.text;
    mrl::LogManager::Instance().RemoveLogger("Test");
  }

  static std::string Complete() {
    return std::string("# Crash report mail\n"
                       "sender = game@example.org\n"
                       "\n"
                       "  host=smtp.example.org:587  \n"
                       "login = game user\n"
                       "password = ") +
           kPassword +
           "\n"
           "recipient = crashes@example.org\n";
  }

  TempFolder mFolder;
  std::string mPath = mFolder / "reporter.cfg";
  mrl::MemoryLogger* mLog = nullptr;
};

TEST_F(ReporterSettingsTest, PrivateFileGivesEveryValueTrimmed) {
  TempFolder::WriteFile(mPath, Complete(), 0600);
  const auto settings = tvk::ReporterSettings::Load(mPath);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->mSender, "game@example.org");
  EXPECT_EQ(settings->mHost, "smtp.example.org:587");
  EXPECT_EQ(settings->mLogin, "game user");
  EXPECT_EQ(settings->mPassword, kPassword);
  EXPECT_EQ(settings->mRecipient, "crashes@example.org");
  // An owner-only file may also be read-only.
  chmod(mPath.c_str(), 0400);
  EXPECT_TRUE(tvk::ReporterSettings::Load(mPath));
}

TEST_F(ReporterSettingsTest, FileOthersMayAccessIsRefused) {
  for (mode_t mode : {0640, 0604, 0644, 0620, 0602, 0610}) {
    mLog->Clear();
    TempFolder::WriteFile(mPath, Complete(), mode);
    EXPECT_FALSE(tvk::ReporterSettings::Load(mPath)) << std::oct << mode;
    EXPECT_TRUE(mLog->Contains("other users", mrl::LOG_ERROR)) << std::oct << mode;
  }
}

TEST_F(ReporterSettingsTest, MissingFileLinkOrFolderGivesNothing) {
  EXPECT_FALSE(tvk::ReporterSettings::Load(mPath));
  EXPECT_TRUE(mLog->Contains("No crash reporter settings"));

  // A link is not followed, even to a private file.
  const std::string target = mFolder / "elsewhere.cfg";
  TempFolder::WriteFile(target, Complete(), 0600);
  ASSERT_EQ(symlink(target.c_str(), mPath.c_str()), 0);
  EXPECT_FALSE(tvk::ReporterSettings::Load(mPath));
  unlink(mPath.c_str());

  ASSERT_EQ(mkdir(mPath.c_str(), 0700), 0);
  EXPECT_FALSE(tvk::ReporterSettings::Load(mPath));
}

TEST_F(ReporterSettingsTest, EachMissingOrEmptyKeyIsNamed) {
  for (const char* key : {"sender", "host", "login", "password", "recipient"}) {
    mLog->Clear();
    std::string text;
    for (const char* other : {"sender", "host", "login", "password", "recipient"})
      text += std::string(other) + " = " + (other == key ? "" : std::string("value-") + other) + "\n";
    if (std::string(key) != "password") text += std::string("password = ") + kPassword + "\n";
    TempFolder::WriteFile(mPath, text, 0600);
    EXPECT_FALSE(tvk::ReporterSettings::Load(mPath)) << key;
    EXPECT_TRUE(mLog->Contains(std::string("no value for \"") + key + "\"", mrl::LOG_ERROR)) << key;
  }
}

TEST_F(ReporterSettingsTest, UnknownLineIsSkippedWithoutEchoingIt) {
  TempFolder::WriteFile(mPath, Complete() + "passwd " + kPassword + "\nport = 25\n", 0600);
  EXPECT_TRUE(tvk::ReporterSettings::Load(mPath));
  EXPECT_TRUE(mLog->Contains("line 8", mrl::LOG_WARNING));
  EXPECT_TRUE(mLog->Contains("line 9", mrl::LOG_WARNING));
}

}  // namespace
