/*
 * Tests reading the reporter's settings file, whose key = value lines fill five fields, while each
 * problem found is added to a list and marked serious or not. The fixture clears that list before
 * each read and at tear-down checks that no problem text contains the password, whichever test
 * ran. Cases cover file modes, links, folders and pipes, empty keys, unknown lines reported only
 * by their number, and how CrashReporter::LoadSettings hands problems to the game's log at warning
 * or error level.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/CrashReporter.h"
#include "Core/ReporterSettings.h"
#include "TempFolder.h"
#include "mrl/LogManager.h"

namespace {

const char* const kPassword = "s3cret-Pa55";

using Problems = std::vector<tvk::ReporterSettings::Problem>;

class ReporterSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Whatever happened, no problem text holds the password.
    for (const auto& problem : mProblems) EXPECT_EQ(problem.text.find(kPassword), std::string::npos) << problem.text;
  }

  // Clears the problems first, so each check sees only those of this read.
  std::optional<tvk::ReporterSettings> Read() {
    mProblems.clear();
    return tvk::ReporterSettings::Read(mPath, mProblems);
  }
  // Matches on a part of the text and on the serious flag together.
  bool HasProblem(const std::string& text, bool serious) const {
    for (const auto& problem : mProblems)
      if (problem.serious == serious && problem.text.find(text) != std::string::npos) return true;
    return false;
  }

  // A comment, a blank line, padding around a value, no blanks around '=' and a value with an
  // inner blank, all of which must parse.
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
  Problems mProblems;
};

TEST_F(ReporterSettingsTest, PrivateFileGivesEveryValueTrimmed) {
  TempFolder::WriteFile(mPath, Complete(), 0600);
  const auto settings = Read();
  ASSERT_TRUE(settings);
  EXPECT_TRUE(mProblems.empty());
  EXPECT_EQ(settings->mSender, "game@example.org");
  EXPECT_EQ(settings->mHost, "smtp.example.org:587");
  EXPECT_EQ(settings->mLogin, "game user");
  EXPECT_EQ(settings->mPassword, kPassword);
  EXPECT_EQ(settings->mRecipient, "crashes@example.org");
  // An owner-only file may also be read-only.
  chmod(mPath.c_str(), 0400);
  EXPECT_TRUE(Read());
}

TEST_F(ReporterSettingsTest, FileOthersMayAccessIsRefused) {
  // Any group or other bit, whether read, write or execute, makes the file refused.
  for (mode_t mode : {0640, 0604, 0644, 0620, 0602, 0610}) {
    TempFolder::WriteFile(mPath, Complete(), mode);
    EXPECT_FALSE(Read()) << std::oct << mode;
    EXPECT_TRUE(HasProblem("other users", true)) << std::oct << mode;
  }
}

TEST_F(ReporterSettingsTest, MissingFileLinkFolderOrPipeGivesNothing) {
  // A missing file is reported, but not as a serious problem.
  EXPECT_FALSE(Read());
  EXPECT_TRUE(HasProblem("No crash reporter settings", false));

  // A link is not followed, even to a private file.
  const std::string target = mFolder / "elsewhere.cfg";
  TempFolder::WriteFile(target, Complete(), 0600);
  ASSERT_EQ(symlink(target.c_str(), mPath.c_str()), 0);
  EXPECT_FALSE(Read());
  EXPECT_TRUE(HasProblem("are a link", true));
  unlink(mPath.c_str());

  ASSERT_EQ(mkdir(mPath.c_str(), 0700), 0);
  EXPECT_FALSE(Read());
  EXPECT_TRUE(HasProblem("not a regular file", true));
  rmdir(mPath.c_str());

  // A named pipe nobody writes to is refused at once, not waited on.
  ASSERT_EQ(mkfifo(mPath.c_str(), 0600), 0);
  EXPECT_FALSE(Read());
  EXPECT_TRUE(HasProblem("not a regular file", true));
}

TEST_F(ReporterSettingsTest, EachMissingOrEmptyKeyIsNamed) {
  // Only the key under test is left empty; when that key is not the password, a second password
  // line with the real password is added, so the tear-down check still proves the password is
  // never echoed.
  for (const char* key : {"sender", "host", "login", "password", "recipient"}) {
    std::string text;
    for (const char* other : {"sender", "host", "login", "password", "recipient"})
      text += std::string(other) + " = " + (other == key ? "" : std::string("value-") + other) + "\n";
    if (std::string(key) != "password") text += std::string("password = ") + kPassword + "\n";
    TempFolder::WriteFile(mPath, text, 0600);
    EXPECT_FALSE(Read()) << key;
    EXPECT_TRUE(HasProblem(std::string("no value for \"") + key + "\"", true)) << key;
  }
}

TEST_F(ReporterSettingsTest, UnknownLineIsSkippedWithoutEchoingIt) {
  // Complete has seven lines, so the unknown lines are 8 and 9; the first carries the password,
  // yet problems name only the line numbers.
  TempFolder::WriteFile(mPath, Complete() + "passwd " + kPassword + "\nport = 25\n", 0600);
  EXPECT_TRUE(Read());
  EXPECT_TRUE(HasProblem("line 8", false));
  EXPECT_TRUE(HasProblem("line 9", false));
}

TEST_F(ReporterSettingsTest, TheGameLogsEachProblemAtItsLevel) {
  // The raw pointer stays usable after ownership moves to the log manager, until the logger is
  // removed at the end.
  auto logger = std::make_unique<mrl::MemoryLogger>();
  mrl::MemoryLogger* log = logger.get();
  mrl::LogManager::Instance().AddLogger("Test", std::move(logger));
  // The only line is unknown, giving a warning, and with no sender set an error follows.
  TempFolder::WriteFile(mPath, "passwd " + std::string(kPassword) + "\n", 0600);
  EXPECT_FALSE(tvk::CrashReporter::LoadSettings(mPath));
  EXPECT_TRUE(log->Contains("line 1", mrl::LOG_WARNING));
  EXPECT_TRUE(log->Contains("no value for \"sender\"", mrl::LOG_ERROR));
  for (const auto& message : log->GetMessages()) EXPECT_EQ(message.text.find(kPassword), std::string::npos);
  mrl::LogManager::Instance().RemoveLogger("Test");
}

}  // namespace
