/*
 * Tests the crash path in its two halves: WriteCrashDump, which writes a minidump and fills a
 * CrashNotice, and AnswerCrash, which shows the question and logs the crash from that notice. The
 * fixture points the per-user folder and the dump folder into a temporary folder and swaps the
 * dialogue for a recorder that answers Cancel. It also adds a memory logger and builds a crash
 * context from this thread's own registers, so nothing outside the temporary folder changes. The
 * tests check how dumps are named by second and suffix, that links and blocked folders stop the
 * write, and the exact log lines. RunGuarded is tested on its own for the handlers, alternate
 * stack, terminate handler and helper process it sets up; that test puts the process's earlier
 * signal state back afterwards.
 */
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "Core/CrashDialog.h"
#include "Core/CrashHelper.h"
#include "Core/MiniDumper.h"
#include "MinidumpReader.h"
#include "TempFolder.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"

namespace {

// One dialogue as the show function received it, so tests can compare its title, text, buttons and
// icon.
struct ShownBox {
  std::string title;
  std::string text;
  tvk::CrashDialog::Buttons buttons;
  tvk::CrashDialog::Icon icon;
};
// Every dialogue shown since the last clear, in order. It lives at file scope because the plain
// function CancelEverything has no other way to reach the fixture.
std::vector<ShownBox> sShown;

// Ignores the default answer and returns Cancel, so AnswerCrash never goes on to send a report.
tvk::CrashDialog::Answer CancelEverything(const std::string& title, const std::string& text,
                                          tvk::CrashDialog::Buttons buttons, tvk::CrashDialog::Icon icon,
                                          tvk::CrashDialog::Answer) {
  sShown.push_back({title, text, buttons, icon});
  return tvk::CrashDialog::Answer::Cancel;
}

// Returns the bare names, not paths, of the entries in the folder, links included. A missing
// folder reports through the ignored error code, so the list comes back empty instead of throwing.
std::vector<std::string> DumpFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    files.push_back(entry.path().filename().string());
  return files;
}

// Calls the dump writer and then the helper's part directly, in this
// process and without a signal: the dialogue answers Cancel, so nothing
// outside the temporary folder is touched.
class WriteCrashDumpTest : public ::testing::Test {
 protected:
  // Clearing sShown first keeps dialogues from earlier tests out of this test's counts.
  void SetUp() override {
    sShown.clear();
    tvk::CrashDialog::SetShowFunction(CancelEverything);
    // The dump folder lies below the per-user folder, as in the game.
    mSavedUserFolder = mrl::FileSystem::Instance().GetUserFolder();
    // The user folder is saved above before it is replaced, so that TearDown can put it back.
    mrl::FileSystem::Instance().SetUserFolder(mFolder / "user");
    // mDumpFolder ends in a slash, so the tests build dump paths by plain concatenation with a
    // file name.
    tvk::SetCrashDumpFolder(mDumpFolder);
    auto logger = std::make_unique<mrl::MemoryLogger>();
    // The raw pointer is taken before ownership moves to the log manager. It stays valid until
    // RemoveLogger("Test") in TearDown destroys the logger.
    mLog = logger.get();
    mrl::LogManager::Instance().AddLogger("Test", std::move(logger));
    // getcontext stores the current registers, so the dump and the RIP log line get real values.
    // The first test formats the same gregs[REG_RIP] to know the expected line.
    getcontext(&mContext);
    // Signal 11 is what the dump's exception code and the "Exception Code: 0xb" line must show (11
    // in hex is b).
    mCrash.signal = 11;
    mCrash.code = 1;
    mCrash.faultAddress = 0x10;
    // The kernel thread id from the gettid syscall; the notice must carry this same id.
    mCrash.threadId = static_cast<pid_t>(syscall(SYS_gettid));
    mCrash.context = &mContext;
  }
  void TearDown() override {
    tvk::CrashDialog::SetShowFunction(nullptr);
    // Points the dump writer back at the game's own crash-dump path rather than at anything under
    // mFolder, which is about to be removed.
    tvk::SetCrashDumpFolder(tvk::CrashDumpFolder.GetPath());
    mrl::FileSystem::Instance().SetUserFolder(mSavedUserFolder);
    mrl::LogManager::Instance().RemoveLogger("Test");
  }

  // Keeps only the messages whose file field is "MiniDumper", so log lines from other sources
  // don't change the counts.
  std::vector<mrl::LogMessage> CrashLines() const {
    std::vector<mrl::LogMessage> lines;
    for (const auto& message : mLog->GetMessages())
      if (message.file == "MiniDumper") lines.push_back(message);
    return lines;
  }

  TempFolder mFolder;
  std::string mSavedUserFolder;
  std::string mDumpFolder = mFolder / "user/crashdumps/";
  // mCrash.context points here, so this context must live as long as mCrash is used.
  ucontext_t mContext;
  tvk::CrashContext mCrash;
  mrl::MemoryLogger* mLog = nullptr;
};

// Each folder path is the local application data folder plus the game's folder, with crashdumps
// and checkpoints below it, all ending in a slash.
TEST(CrashFoldersTest, FoldersFollowTheLocalApplicationDataFolder) {
  const std::string user = mrl::FileSystem::Instance().GetLocalAppDirectory() + "/Tavik/";
  EXPECT_EQ(tvk::UserFolder.GetPath(), user);
  EXPECT_EQ(tvk::CrashDumpFolder.GetPath(), user + "crashdumps/");
  EXPECT_EQ(tvk::CheckpointFolder.GetPath(), user + "checkpoints/");
}

// The dump names its second by CLOCK_REALTIME; time() reads a coarser
// clock that can still show the second before.
time_t RealtimeSeconds() {
  timespec now{};
  // The clock is sampled before and after the write, so the second in the dump's name must fall
  // between the two samples.
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// A dump written by WriteCrashDump alone is named "dump_<seconds>.dmp", holds a valid header and
// the signal as its exception code, and leaves showing and logging to AnswerCrash.
TEST_F(WriteCrashDumpTest, DumpThenCancelKeepsTheDumpLogsTheCrashAndSendsNothing) {
  const time_t before = RealtimeSeconds();
  tvk::CrashNotice notice{};
  ASSERT_TRUE(tvk::WriteCrashDump(mCrash, notice));
  const time_t after = RealtimeSeconds();

  const auto files = DumpFiles(mDumpFolder);
  ASSERT_EQ(files.size(), 1u);
  const std::string& name = files[0];
  ASSERT_EQ(name.rfind("dump_", 0), 0u) << name;
  ASSERT_EQ(name.substr(name.size() - 4), ".dmp") << name;
  // The 9 is 5 characters for "dump_" plus 4 for ".dmp". For example, "dump_123.dmp" has 12
  // characters, and substr(5, 3) gives "123".
  const long long seconds = std::stoll(name.substr(5, name.size() - 9));
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  const MinidumpReader dump(mDumpFolder + name);
  EXPECT_TRUE(dump.HasValidHeader());
  ASSERT_TRUE(dump.ReadException());
  EXPECT_EQ(dump.ReadException()->code, 11u);

  // The dump alone: the question and the log lines are the helper's.
  EXPECT_TRUE(sShown.empty());
  EXPECT_TRUE(CrashLines().empty());
  EXPECT_EQ(notice.dumpPath, mDumpFolder + name);
  EXPECT_EQ(notice.signal, 11);
  EXPECT_EQ(notice.threadId, mCrash.threadId);
  EXPECT_FALSE(notice.stackOverflow);

  // With Cancel as the answer, the question is shown once, the three lines are logged, and the
  // dump stays where it is (checked at the end).
  tvk::AnswerCrash(notice);
  ASSERT_EQ(sShown.size(), 1u);
  EXPECT_EQ(sShown[0].title, "Oh no!");
  EXPECT_EQ(sShown[0].text, "Game crashed! :(\nHelp us by sending an error report?");
  EXPECT_EQ(sShown[0].buttons, tvk::CrashDialog::Buttons::OkCancel);
  EXPECT_EQ(sShown[0].icon, tvk::CrashDialog::Icon::Error);

  // "RIP: 0x" plus 16 hex digits is 23 characters; with the terminating NUL this fits in 32.
  char rip[32];
  snprintf(rip, sizeof rip, "RIP: 0x%016llx", static_cast<unsigned long long>(mContext.uc_mcontext.gregs[REG_RIP]));
  const auto lines = CrashLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Exception Code: 0xb");
  EXPECT_EQ(lines[1].text, rip);
  EXPECT_EQ(lines[2].text, "Minidump logged.");
  for (const auto& line : lines) {
    EXPECT_EQ(line.level, mrl::LOG_ERROR);
    // Each message carries the positive source line it was logged from. Rising numbers show the
    // three calls appear in the source in the order they were logged.
    EXPECT_GT(line.line, 0);
  }
  EXPECT_LT(lines[0].line, lines[1].line);
  EXPECT_LT(lines[1].line, lines[2].line);
  EXPECT_EQ(DumpFiles(mDumpFolder).size(), 1u);
}

// The stack-overflow flag travels from the context through the notice and adds a fourth line,
// which comes before the exception code.
TEST_F(WriteCrashDumpTest, StackOverflowIsSaidFirst) {
  mCrash.stackOverflow = true;
  tvk::CrashNotice notice{};
  ASSERT_TRUE(tvk::WriteCrashDump(mCrash, notice));
  EXPECT_TRUE(notice.stackOverflow);
  tvk::AnswerCrash(notice);
  const auto lines = CrashLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "Stack overflow.");
  EXPECT_EQ(lines[1].text, "Exception Code: 0xb");
}

TEST_F(WriteCrashDumpTest, DumpsNeverReplaceAnotherFileAndTwoOfOneSecondAreBothKept) {
  // Under every name the next seconds may give: an old dump at the plain
  // name and a link to another file at the "-2" name. Both stay as they were.
  const time_t now = RealtimeSeconds();
  const std::string victim = mFolder / "victim.txt";
  TempFolder::WriteFile(victim, "keep me");
  std::filesystem::create_directories(mDumpFolder);
  // Five seconds are filled so that every name stays taken even if the clock moves on between this
  // setup and the two writes. Each second gets a plain-name file and a "-2" link.
  for (time_t second = now; second < now + 5; ++second) {
    const std::string base = mDumpFolder + "dump_" + std::to_string(second);
    TempFolder::WriteFile(base + ".dmp", "old dump");
    // The link at the "-2" name points at the victim file. If the writer followed it, "keep me"
    // would be overwritten, which the last check would catch.
    ASSERT_EQ(symlink(victim.c_str(), (base + "-2.dmp").c_str()), 0);
  }
  tvk::CrashNotice first{}, second{};
  ASSERT_TRUE(tvk::WriteCrashDump(mCrash, first));
  ASSERT_TRUE(tvk::WriteCrashDump(mCrash, second));
  // Two writes in a row must never share a path, even within one second.
  EXPECT_NE(std::string(first.dumpPath), std::string(second.dumpPath));

  std::vector<std::string> fresh;
  // Old dumps and links are skipped; each remaining entry must be a fresh file with a valid
  // minidump header.
  for (const auto& name : DumpFiles(mDumpFolder)) {
    const std::string path = mDumpFolder + name;
    if (std::filesystem::is_symlink(path)) continue;
    if (TempFolder::ReadFile(path) == "old dump") continue;
    EXPECT_TRUE(MinidumpReader(path).HasValidHeader()) << name;
    fresh.push_back(path);
  }
  EXPECT_EQ(fresh.size(), 2u);
  // Each at the first name its second had free: "-3", then "-4" for the
  // second dump when both fell in one second.
  std::smatch firstName, secondName;
  // Group 1 captures the second and group 2 the suffix number.
  const std::regex pattern(".*/dump_([0-9]+)-([0-9]+)\\.dmp");
  const std::string firstPath = first.dumpPath, secondPath = second.dumpPath;
  ASSERT_TRUE(std::regex_match(firstPath, firstName, pattern)) << firstPath;
  ASSERT_TRUE(std::regex_match(secondPath, secondName, pattern)) << secondPath;
  EXPECT_EQ(firstName[2], "3");
  // If both writes fall in second 100, the names are dump_100-3.dmp and dump_100-4.dmp. If the
  // second write falls in second 101, it gets that second's first free name, dump_101-3.dmp.
  EXPECT_EQ(secondName[2], firstName[1] == secondName[1] ? "4" : "3");
  for (const std::string& path : {firstPath, secondPath})
    EXPECT_NE(std::find(fresh.begin(), fresh.end(), path), fresh.end()) << path;
  // 5 old dumps, 5 links, 2 new dumps.
  EXPECT_EQ(DumpFiles(mDumpFolder).size(), 12u);
  EXPECT_EQ(TempFolder::ReadFile(victim), "keep me");
}

// A link anywhere on the dump path below the per-user folder makes the write fail without writing
// through the link. The helper still logs the crash.
TEST_F(WriteCrashDumpTest, ALinkBelowThePerUserFolderGetsNoDumpYetTheCrashIsLogged) {
  struct Case {
    const char* name;
    std::string dumpFolder;  // below the per-user folder "user"
    std::string link;        // the part of it that is a link to "elsewhere"
  };
  // The link is either the crashdumps folder itself or a folder above it.
  const Case cases[] = {
      {"the crashdumps folder", mFolder / "user/crashdumps/", mFolder / "user/crashdumps"},
      {"a folder above it", mFolder / "user/deep/crashdumps/", mFolder / "user/deep"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string elsewhere = mFolder / "elsewhere";
    // Each case rebuilds both folders from scratch, because the previous case left its link and
    // folders behind.
    std::filesystem::remove_all(mFolder / "user");
    std::filesystem::remove_all(elsewhere);
    // elsewhere/crashdumps exists, so the path through the link in the second case leads to a real
    // folder that could be written into.
    std::filesystem::create_directories(elsewhere + "/crashdumps");
    std::filesystem::create_directories(mFolder / "user");
    ASSERT_EQ(symlink(elsewhere.c_str(), test.link.c_str()), 0);
    tvk::SetCrashDumpFolder(test.dumpFolder);
    sShown.clear();
    mLog->Clear();

    tvk::CrashNotice notice{};
    EXPECT_FALSE(tvk::WriteCrashDump(mCrash, notice));
    // A failed write leaves the notice's path empty.
    EXPECT_EQ(notice.dumpPath[0], '\0');
    EXPECT_TRUE(DumpFiles(elsewhere + "/crashdumps").empty());
    // elsewhere holds only its crashdumps folder, so nothing at all was written through the link.
    EXPECT_EQ(DumpFiles(elsewhere).size(), 1u);

    // The helper tells the crash all the same, and offers no report.
    tvk::AnswerCrash(notice);
    // No question is asked, since there is no dump to offer.
    EXPECT_TRUE(sShown.empty());
    const auto lines = CrashLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Exception Code: 0xb");
    EXPECT_EQ(lines[1].text.rfind("RIP: 0x", 0), 0u);
    EXPECT_EQ(lines[2].text, "No minidump: the crash-dump folder could not be written.");
  }
}

// A regular file named "user" blocks the creation of user/crashdumps/. WriteCrashDump alone then
// fails without showing or logging anything.
TEST_F(WriteCrashDumpTest, DumpThatCannotBeWrittenIsNoDump) {
  // A file where the folder should be.
  TempFolder::WriteFile(mFolder / "user", "in the way");
  tvk::CrashNotice notice{};
  EXPECT_FALSE(tvk::WriteCrashDump(mCrash, notice));
  EXPECT_TRUE(sShown.empty());
  EXPECT_TRUE(CrashLines().empty());
}

// Counts how many times RunGuarded called the function it was given.
int sRunCount = 0;
// Runs inside RunGuarded, so the checks below see the state RunGuarded set up before calling the
// game.
void CountRun() {
  ++sRunCount;
  // Installed before the game runs: every fatal signal, on the alternate stack.
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    struct sigaction action;
    ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
    // SA_SIGINFO hands the handler the siginfo and the register context. SA_ONSTACK runs it on the
    // alternate stack, so it can still run after a stack overflow.
    EXPECT_TRUE(action.sa_flags & SA_SIGINFO) << signal;
    EXPECT_TRUE(action.sa_flags & SA_ONSTACK) << signal;
  }
  stack_t stack;
  ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
  EXPECT_FALSE(stack.ss_flags & SS_DISABLE);
  // The alternate stack must be enabled and at least 64 KiB.
  EXPECT_GE(stack.ss_size, 64u * 1024u);
}

TEST(RunGuardedTest, InstallsTheHandlerThenRunsOnceAndReturnsItsStatus) {
  // This process keeps its own handling afterwards: a later fault here must
  // not write into the real per-user folder.
  const int signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
  struct sigaction saved[5];
  // The five actions are saved by index so the loop at the end restores each one to its own
  // signal.
  for (size_t i = 0; i < 5; ++i) sigaction(signals[i], nullptr, &saved[i]);
  stack_t savedStack;
  sigaltstack(nullptr, &savedStack);
  const std::terminate_handler savedTerminate = std::get_terminate();

  // RunGuarded returns whatever the function returned, here 3, after calling it once.
  EXPECT_EQ(tvk::RunGuarded([] {
              CountRun();
              return 3;
            }),
            3);
  EXPECT_EQ(sRunCount, 1);
  EXPECT_NE(std::get_terminate(), savedTerminate);

  // The crash helper runs beside this process until told to stop.
  const pid_t helper = tvk::CrashHelper::ProcessId();
  ASSERT_GT(helper, 0);
  // Signal 0 only checks that the process exists; nothing is delivered.
  EXPECT_EQ(kill(helper, 0), 0);
  tvk::RunGuarded([] { return 0; });
  EXPECT_EQ(tvk::CrashHelper::ProcessId(), helper) << "a second install starts no second helper";
  // After Stop, the id reads 0 and signal 0 no longer reaches the old helper, so the process is
  // gone.
  tvk::CrashHelper::Stop();
  EXPECT_EQ(tvk::CrashHelper::ProcessId(), 0);
  EXPECT_NE(kill(helper, 0), 0);

  for (size_t i = 0; i < 5; ++i) sigaction(signals[i], &saved[i], nullptr);
  // If there was no alternate stack before, only SS_DISABLE is passed back, which removes the
  // stack RunGuarded set up. Otherwise the old stack is installed again.
  if (savedStack.ss_flags & SS_DISABLE) savedStack.ss_flags = SS_DISABLE;
  sigaltstack(&savedStack, nullptr);
  std::set_terminate(savedTerminate);
}

}  // namespace
