#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Core/CrashReporter.h"
#include "ReporterTestSupport.h"
#include "TempFolder.h"

namespace {

using namespace crashtest;

TEST(CrashReporterTest, ArgumentsAreTheDocumentedLineKeepingEachValueWholeWithoutThePassword) {
  const std::string dump = "/home/some player/.local/share/Tavik/crashdumps/dump_1700000000.dmp";
  const auto arguments = tvk::CrashReporter::BuildArguments(Settings(), dump);
  EXPECT_EQ(arguments, ExpectedArguments(dump));
  for (const std::string& argument : arguments) EXPECT_EQ(argument.find(kPassword), std::string::npos);

  // A value with blanks or shell characters stays one argument.
  tvk::ReporterSettings odd = Settings();
  odd.mLogin = "game; rm -rf ~";
  const auto oddArguments = tvk::CrashReporter::BuildArguments(odd, "/tmp/a b/$(x).dmp");
  ASSERT_EQ(oddArguments.size(), 19u);
  EXPECT_EQ(oddArguments[7], "game; rm -rf ~");
  EXPECT_EQ(oddArguments[16], "/tmp/a b/$(x).dmp,application/x-dmp,a");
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

TEST(CrashReporterTest, ProgramIsTakenFromTheProgramFolderOnlyNeverTheWorkingFolder) {
  TempFolder folder;
  WorkingFolder inFolder(folder.Path());
  ASSERT_TRUE(inFolder.Changed());

  // A program planted in the working folder is not looked at: the stand-in
  // built beside the tests is taken.
  WriteFakeReporter(folder / "reporter", folder / "record");
  EXPECT_EQ(tvk::CrashReporter::FindProgram(), ExecutableFolder() + "/reporter");

  // Another program folder (tests); a file there that cannot be run does not
  // count, and nothing else is tried then.
  TempFolder programs;
  tvk::CrashReporter::SetProgramFolder(programs.Path());
  EXPECT_EQ(tvk::CrashReporter::FindProgram(), "");
  TempFolder::WriteFile(programs / "reporter", "not a program", 0600);
  EXPECT_EQ(tvk::CrashReporter::FindProgram(), "");
  chmod((programs / "reporter").c_str(), 0700);
  EXPECT_EQ(tvk::CrashReporter::FindProgram(), programs / "reporter");

  tvk::CrashReporter::SetProgramFolder("");
  EXPECT_EQ(tvk::CrashReporter::FindProgram(), ExecutableFolder() + "/reporter");
}

}  // namespace
