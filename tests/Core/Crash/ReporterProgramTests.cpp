// The reporter stand-in run as the game runs it: a separate program with the
// player's environment, reading its own settings file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "ReporterTestSupport.h"
#include "TempFolder.h"

// The test's own environment, scanned so that only sanitizer options are passed on to the child.
extern char** environ;

namespace {

using namespace crashtest;

// Each test gets a temporary folder serving as the player's home and data folder, so the reporter
// finds its settings and writes its reports under it.
class ReporterProgramTest : public ::testing::Test {
 protected:
  // The settings file and the reports folder both sit here, under the data folder named by
  // XDG_DATA_HOME.
  std::string UserFolder() const { return mFolder / "data/Tavik/"; }
  std::string Reports() const { return UserFolder() + "reports/"; }
  std::string ErrorText() const { return TempFolder::ReadFile(mFolder / "stderr.txt"); }
  // Owner-only by default, as the reporter requires; tests pass other modes to see it refuse.
  void WriteSettings(mode_t mode = 0600) const {
    TempFolder::WriteFile(UserFolder() + "reporter.cfg", SettingsText(), mode);
  }

  // Runs the stand-in with XDG_DATA_HOME pointing into the folder and its
  // standard error in "stderr.txt"; returns its exit code.
  int RunReporter(const std::vector<std::string>& arguments) const {
    const std::string program = ExecutableFolder() + "/reporter";
    // A fresh environment with only these two variables plus any ASAN_OPTIONS, so the child sees
    // nothing else of the test's environment.
    std::vector<std::string> environment = {"XDG_DATA_HOME=" + (mFolder / "data"), "HOME=" + mFolder.Path()};
    // argv[0] is the program path, then each argument unchanged; the strings stay alive until the
    // child has been waited for.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    for (char** variable = environ; *variable; ++variable)
      if (std::string(*variable).rfind("ASAN_OPTIONS=", 0) == 0) envp.push_back(*variable);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errors = mFolder / "stderr.txt";
    // The child's standard error goes to stderr.txt, truncated on each run so ErrorText shows only
    // the latest run.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // -1 marks a failed spawn, apart from every exit code the tests expect; a child ended by a
    // signal also gives -1.
    if (error != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // lstat reports a link's own mode rather than its target's; a missing path gives 0.
  static mode_t ModeOf(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
  }

  TempFolder mFolder;
  // The comma and blank in the folder name check that the dump path survives whole inside the
  // comma-separated attachment value.
  std::string mDump = mFolder / "dumps, old/dump_1700000000.dmp";
  // Fifteen bytes with an embedded NUL, so the copy must be byte-exact and not cut short at the
  // NUL.
  std::string mDumpBytes = std::string("MDMP\0dump bytes", 15);
};

TEST_F(ReporterProgramTest, RecordsTheReportAndKeepsACopyOfTheDumpButNotThePassword) {
  TempFolder::WriteFile(mDump, mDumpBytes);
  WriteSettings();

  ASSERT_EQ(RunReporter(ExpectedArguments(mDump)), 0) << ErrorText();

  EXPECT_EQ(TempFolder::ReadFile(Reports() + "dump_1700000000.dmp"), mDumpBytes);
  const std::string log = TempFolder::ReadFile(Reports() + "reports.log");
  for (const char* expected :
       {"from: game@example.org", "to: crashes@example.org", "smtp: smtp.example.org:587 starttls auth-login",
        "user: game", "subject: [Tavik] Crash Report", "message: Crash Dump Report Build: 1.1.1948",
        "application/x-dmp", "flag: +cc", "flag: +bcc", "flag: +D"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  EXPECT_NE(log.find("attachment: " + mDump), std::string::npos) << log;
  EXPECT_EQ(log.find(kPassword), std::string::npos);

  // The reports folder is owner-only, and so is each file in it.
  EXPECT_EQ(ModeOf(Reports()), 0700u);
  EXPECT_EQ(ModeOf(Reports() + "reports.log"), 0600u);
  EXPECT_EQ(ModeOf(Reports() + "dump_1700000000.dmp"), 0600u);

  // A second report is added to the log; no temporary file stays behind.
  ASSERT_EQ(RunReporter(ExpectedArguments(mDump)), 0) << ErrorText();
  const std::string twice = TempFolder::ReadFile(Reports() + "reports.log");
  // The new log must begin with the whole first log, so reports are appended, and a second "report
  // " entry must follow after it.
  EXPECT_EQ(twice.rfind(log, 0), 0u);
  EXPECT_NE(twice.find("report ", log.size()), std::string::npos);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Reports())) ++files;
  // Only the dump copy and the log may remain: two entries.
  EXPECT_EQ(files, 2u);
}

TEST_F(ReporterProgramTest, WrongCommandLinesAreRefused) {
  TempFolder::WriteFile(mDump, mDumpBytes);
  WriteSettings();
  const auto valid = ExpectedArguments(mDump);

  // Drops the option and the value after it from the valid line.
  auto without = [&](const std::string& option) {
    auto arguments = valid;
    for (size_t i = 0; i < arguments.size(); ++i)
      if (arguments[i] == option) arguments.erase(arguments.begin() + i, arguments.begin() + i + 2);
    return arguments;
  };
  // Appends extra words after the valid line.
  auto with = [&](std::vector<std::string> extra) {
    auto arguments = valid;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  };
  // Swaps the value that follows the option.
  auto replacing = [&](const std::string& option, const std::string& value) {
    auto arguments = valid;
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
      if (arguments[i] == option) arguments[i + 1] = value;
    return arguments;
  };

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {"unknown option", with({"-x"}), 2},
      {"value missing at the end", with({"-M"}), 2},
      {"a password on the command line", with({"-pass", kPassword}), 2},
      {"no sender", without("-f"), 2},
      {"no host", without("-smtp"), 2},
      {"no login", without("-user"), 2},
      {"no recipient", without("-t"), 2},
      {"no attachment", without("-attach"), 2},
      {"attachment without type", replacing("-attach", mDump), 2},
      {"attachment with a bad disposition", replacing("-attach", mDump + ",application/x-dmp,z"), 2},
      {"attachment that does not exist", replacing("-attach", mFolder / "none.dmp,application/x-dmp,a"), 3},
      {"nothing at all", {}, 2},
  };
  // Exit code 2 marks a malformed command line; 3 marks an attachment that is well formed but does
  // not exist.
  for (const Case& c : cases) EXPECT_EQ(RunReporter(c.arguments), c.exitCode) << c.what << "\n" << ErrorText();
  // No refused case may get as far as writing the log.
  EXPECT_FALSE(std::filesystem::exists(Reports() + "reports.log"));
}

TEST_F(ReporterProgramTest, SettingsFileThatIsNotPrivateIsRefused) {
  TempFolder::WriteFile(mDump, mDumpBytes);
  const std::string settings = UserFolder() + "reporter.cfg";
  const std::string elsewhere = mFolder / "elsewhere.cfg";
  struct Case {
    const char* what;
    int mode;  // -1: no file; -2: a link to a private file
    const char* said;
  } cases[] = {{"no settings file", -1, "No crash reporter settings"},
               {"readable by others", 0644, "can be read or changed by other users"},
               {"readable by the group", 0640, "can be read or changed by other users"},
               {"a link to a private file", -2, "are a link"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a settings file, so a link from an earlier case does not carry
    // over.
    std::filesystem::remove(settings);
    if (c.mode >= 0) WriteSettings(static_cast<mode_t>(c.mode));
    if (c.mode == -2) {
      TempFolder::WriteFile(elsewhere, SettingsText(), 0600);
      ASSERT_EQ(symlink(elsewhere.c_str(), settings.c_str()), 0);
    }
    // Every refusal of the settings file ends with exit code 4, says why, and keeps the password
    // out of the message.
    EXPECT_EQ(RunReporter(ExpectedArguments(mDump)), 4);
    EXPECT_NE(ErrorText().find(c.said), std::string::npos) << ErrorText();
    EXPECT_EQ(ErrorText().find(kPassword), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Reports() + "reports.log"));
  }
}

TEST_F(ReporterProgramTest, PlantedLinksAreNeitherFollowedNorWrittenThrough) {
  TempFolder::WriteFile(mDump, mDumpBytes);
  WriteSettings();
  const std::string victim = mFolder / "victim.txt";
  TempFolder::WriteFile(victim, "keep me", 0644);

  // Links at the names of the dump copy and of the log are replaced by the
  // reporter's own files; the files they point to stay as they were.
  std::filesystem::create_directories(Reports());
  // The links point at a file that others may read, so writing through them would show in its
  // content or mode.
  ASSERT_EQ(symlink(victim.c_str(), (Reports() + "dump_1700000000.dmp").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), (Reports() + "reports.log").c_str()), 0);
  EXPECT_NE(RunReporter(ExpectedArguments(mDump)), 0);
  EXPECT_EQ(TempFolder::ReadFile(victim), "keep me");
  EXPECT_EQ(ModeOf(victim), 0644u);
  EXPECT_FALSE(std::filesystem::is_symlink(Reports() + "dump_1700000000.dmp"));
  // The dump copy's link has been replaced by a real file, while the log's link is left in place
  // and the run fails.
  EXPECT_TRUE(std::filesystem::is_symlink(Reports() + "reports.log"));

  // The reports folder itself a link to another folder: nothing is written
  // there and its permissions stay.
  const std::string otherFolder = mFolder / "other";
  std::filesystem::create_directories(otherFolder);
  chmod(otherFolder.c_str(), 0755);
  std::filesystem::remove_all(Reports());
  ASSERT_EQ(symlink(otherFolder.c_str(), (UserFolder() + "reports").c_str()), 0);
  // With the reports folder itself a link, the run ends with code 3 and an error that mentions the
  // link.
  EXPECT_EQ(RunReporter(ExpectedArguments(mDump)), 3);
  EXPECT_NE(ErrorText().find("link"), std::string::npos) << ErrorText();
  EXPECT_TRUE(std::filesystem::is_empty(otherFolder));
  EXPECT_EQ(ModeOf(otherFolder), 0755u);
}

TEST_F(ReporterProgramTest, FoldersItCreatesAreOwnerOnly) {
  TempFolder::WriteFile(mDump, mDumpBytes);
  // Only the settings file is there; its folder, made by the test, is open.
  WriteSettings();
  // The folder made by WriteSettings is opened to 0755, so the last check shows that an existing
  // folder keeps its mode.
  chmod(UserFolder().c_str(), 0755);
  std::filesystem::remove_all(Reports());
  ASSERT_EQ(RunReporter(ExpectedArguments(mDump)), 0) << ErrorText();
  EXPECT_EQ(ModeOf(Reports()), 0700u);
  // A folder that was there already keeps its permissions.
  EXPECT_EQ(ModeOf(UserFolder()), 0755u);
}

}  // namespace
