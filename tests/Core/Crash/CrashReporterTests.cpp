#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Core/CrashReporter.h"
#include "ReporterTestSupport.h"
#include "TempFolder.h"

namespace {

using namespace crashtest;

TEST(CrashReporterTest, ArgumentsAreTheDocumentedLineKeepingEachValueWhole) {
  const std::string dump = "/home/some player/.local/share/Tavik/crashdumps/dump_1700000000.dmp";
  EXPECT_EQ(tvk::CrashReporter::BuildArguments(Settings(), dump), ExpectedArguments(dump));

  // A value with blanks or shell characters stays one argument.
  tvk::ReporterSettings odd = Settings();
  odd.mLogin = "game; rm -rf ~";
  const auto arguments = tvk::CrashReporter::BuildArguments(odd, "/tmp/a b/$(x).dmp");
  ASSERT_EQ(arguments.size(), 21u);
  EXPECT_EQ(arguments[7], "game; rm -rf ~");
  EXPECT_EQ(arguments[18], "/tmp/a b/$(x).dmp,application/x-dmp,a");
}

TEST(CrashReporterTest, RunPassesTheArgumentsAndReportsTheExitCode) {
  TempFolder folder;
  const std::string program = folder / "reporter";
  const std::string record = folder / "arguments.txt";
  const std::vector<std::string> arguments = {"-sub", "[Tavik] Crash Report", "a \"quoted\" word", "$HOME", ""};

  WriteFakeReporter(program, record, 0);
  EXPECT_TRUE(tvk::CrashReporter::Run(program, arguments));
  EXPECT_EQ(ReadLines(record), arguments);

  WriteFakeReporter(program, record, 3);
  EXPECT_FALSE(tvk::CrashReporter::Run(program, arguments));

  EXPECT_FALSE(tvk::CrashReporter::Run(folder / "missing", arguments));
}

TEST(CrashReporterTest, ProgramIsLookedForInTheWorkingFolderThenBesideTheExecutable) {
  TempFolder folder;
  WorkingFolder inFolder(folder.Path());
  ASSERT_TRUE(inFolder.Changed());

  // Nothing here: the stand-in built beside the tests.
  EXPECT_EQ(tvk::CrashReporter::FindProgram(), ExecutableFolder() + "/reporter");

  // A file that cannot be run does not count.
  TempFolder::WriteFile(folder / "reporter", "not a program", 0600);
  EXPECT_EQ(tvk::CrashReporter::FindProgram(), ExecutableFolder() + "/reporter");

  chmod((folder / "reporter").c_str(), 0700);
  EXPECT_EQ(tvk::CrashReporter::FindProgram(), folder / "reporter");
}

}  // namespace
