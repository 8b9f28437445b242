#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "ReporterTestSupport.h"
#include "TempFolder.h"

extern char** environ;

namespace {

using namespace crashtest;

// Runs the reporter stand-in with XDG_DATA_HOME pointing into the folder;
// returns its exit code.
int RunReporter(const TempFolder& folder, const std::vector<std::string>& arguments) {
  const std::string program = ExecutableFolder() + "/reporter";
  std::vector<std::string> environment = {"XDG_DATA_HOME=" + (folder / "data"), "HOME=" + folder.Path()};
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  for (char** variable = environ; *variable; ++variable)
    if (std::string(*variable).rfind("ASAN_OPTIONS=", 0) == 0) envp.push_back(*variable);
  envp.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReporterProgramTest, RecordsTheReportAndKeepsACopyOfTheDumpButNotThePassword) {
  TempFolder folder;
  const std::string dump = folder / "dumps, old/dump_1700000000.dmp";
  TempFolder::WriteFile(dump, std::string("MDMP\0dump bytes", 15));

  ASSERT_EQ(RunReporter(folder, ExpectedArguments(dump)), 0);

  const std::string reports = folder / "data/Tavik/reports";
  EXPECT_EQ(TempFolder::ReadFile(reports + "/dump_1700000000.dmp"), std::string("MDMP\0dump bytes", 15));
  const std::string log = TempFolder::ReadFile(reports + "/reports.log");
  for (const char* expected :
       {"from: game@example.org", "to: crashes@example.org", "smtp: smtp.example.org:587 starttls auth-login",
        "user: game", "subject: [Tavik] Crash Report", "message: Crash Dump Report Build: 1.1.1948",
        "application/x-dmp", "flag: +cc", "flag: +bcc", "flag: +D"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  EXPECT_NE(log.find("attachment: " + dump), std::string::npos) << log;
  EXPECT_EQ(log.find(kPassword), std::string::npos);

  struct stat status;
  ASSERT_EQ(stat(reports.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // A second report is appended.
  ASSERT_EQ(RunReporter(folder, ExpectedArguments(dump)), 0);
  const std::string twice = TempFolder::ReadFile(reports + "/reports.log");
  EXPECT_NE(twice.find("report ", twice.find("flag: +D")), std::string::npos);
}

TEST(ReporterProgramTest, WrongCommandLinesAreRefused) {
  TempFolder folder;
  const std::string dump = folder / "dump.dmp";
  TempFolder::WriteFile(dump, "MDMP");
  const auto valid = ExpectedArguments(dump);

  auto without = [&](const std::string& option) {
    auto arguments = valid;
    for (size_t i = 0; i < arguments.size(); ++i)
      if (arguments[i] == option) arguments.erase(arguments.begin() + i, arguments.begin() + i + 2);
    return arguments;
  };
  auto with = [&](std::vector<std::string> extra) {
    auto arguments = valid;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  };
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
      {"no sender", without("-f"), 2},
      {"no host", without("-smtp"), 2},
      {"no password", without("-pass"), 2},
      {"no recipient", without("-t"), 2},
      {"no attachment", without("-attach"), 2},
      {"attachment without type", replacing("-attach", dump), 2},
      {"attachment with a bad disposition", replacing("-attach", dump + ",application/x-dmp,z"), 2},
      {"attachment that does not exist", replacing("-attach", folder / "none.dmp,application/x-dmp,a"), 3},
      {"nothing at all", {}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(RunReporter(folder, c.arguments), c.exitCode) << c.what;
}

}  // namespace
