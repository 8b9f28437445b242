// The crash handler at work: each test lets a child process fault on purpose
// with the handler installed, then reads what the child and its crash helper
// left behind: the dump in its per-user folder, its log, and what a fake
// reporter recorded.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "Core/CrashHelper.h"
#include "Core/CrashReporter.h"
#include "Core/MiniDumper.h"
#include "MinidumpReader.h"
#include "ReporterTestSupport.h"
#include "TempFolder.h"
#include "mrl/LogManager.h"
#include "vlm/util/LauncherThread.h"

namespace {

using namespace crashtest;

enum class Fault { Segmentation, Bus, IllegalInstruction, FloatingPoint, Abort, UncaughtException, StackOverflow };

// Appends each message to a file at once, one line each: level, source file
// and the text (the log has made it one line).
class FileLogger : public mrl::ILogger {
 public:
  explicit FileLogger(const std::string& path) : mFd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600)) {}
  void Write(const mrl::LogMessage& message) override {
    const std::string line = std::to_string(message.level) + "|" + message.file + "|" + message.text + "\n";
    if (write(mFd, line.data(), line.size()) < 0) perror("log");
  }

 private:
  int mFd;
};

// A logger behind a lock, as a logger writing to a shared file or window has.
class LockedLogger : public mrl::ILogger {
 public:
  void Write(const mrl::LogMessage&) override { std::lock_guard<std::mutex> hold(mLock); }
  std::mutex mLock;
};

volatile int sNeverReached = -1;

int Recurse(int depth) {
  volatile char frame[512];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  if (depth == sNeverReached) return 0;
  return Recurse(depth + 1) + frame[(depth * 7) % sizeof frame];
}

void Throw() { throw std::runtime_error("nobody catches this"); }

// The test framework catches what the statement under test throws; an
// exception cannot leave this function, so it is uncaught for good.
void CallWithoutCatching(void (*function)()) noexcept { function(); }

void WriteFaultAddress(const std::string& sandbox, const void* address) {
  char text[32];
  snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
  TempFolder::WriteFile(sandbox + "/fault_address", text);
}

void Crash(Fault fault, const std::string& sandbox) {
  switch (fault) {
    case Fault::Segmentation: {
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      WriteFaultAddress(sandbox, page);
      *static_cast<volatile int*>(page) = 1;
      break;
    }
    case Fault::Bus: {
      // Touching a mapped page past the end of its (empty) file.
      const std::string path = sandbox + "/empty";
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
      void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
      WriteFaultAddress(sandbox, page);
      (void)*static_cast<volatile int*>(page);
      break;
    }
    case Fault::IllegalInstruction:
      __builtin_trap();
    case Fault::FloatingPoint:
      // An integer division by zero done by the processor itself, out of the
      // sanitizer's sight.
      asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
      break;
    case Fault::Abort:
      abort();
    case Fault::UncaughtException:
      CallWithoutCatching(Throw);
      break;
    case Fault::StackOverflow:
      Recurse(0);
      break;
  }
}

void WriteNumber(const std::string& path, long long number) { TempFolder::WriteFile(path, std::to_string(number)); }

long long ReadNumber(const std::string& path) {
  const std::string text = TempFolder::ReadFile(path);
  return text.empty() ? -1 : std::stoll(text);
}

// The child's start: the game's working folder, no core file, a log file the
// parent reads (and the loggers given), a fake reporter in the program folder
// when the test made one, the handler. The crash helper's process id is left
// for the parent.
void PrepareChild(const std::string& sandbox) {
  if (chdir((sandbox + "/work").c_str()) != 0) _exit(90);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  mrl::LogManager::Instance().AddLogger("File", std::make_unique<FileLogger>(sandbox + "/log.txt"));
  if (std::filesystem::exists(sandbox + "/bin/reporter")) tvk::CrashReporter::SetProgramFolder(sandbox + "/bin");
  tvk::InstallCrashHandler();
  WriteNumber(sandbox + "/helper_pid", tvk::CrashHelper::ProcessId());
  WriteNumber(sandbox + "/game_pid", getpid());
}

void RunCrashingChild(Fault fault, const std::string& sandbox) {
  PrepareChild(sandbox);
  Crash(fault, sandbox);
}

// Another thread takes the locks that the log and standard error need and
// keeps them; then the main thread faults.
void CrashWhileAnotherThreadHoldsTheLogLocks(const std::string& sandbox) {
  auto logger = std::make_unique<LockedLogger>();
  LockedLogger* locked = logger.get();
  mrl::LogManager::Instance().AddLogger("Locked", std::move(logger));
  PrepareChild(sandbox);
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    locked->mLock.lock();
    flockfile(stderr);
    holding = true;
    for (;;) pause();
  });
  holder.detach();
  while (!holding) std::this_thread::yield();
  Crash(Fault::Segmentation, sandbox);
}

// Gives the calling thread an alternate signal stack of the size, as a
// library or another crash reporter does for its threads.
void InstallOwnSignalStack(size_t size) {
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) _exit(91);
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = size;
  if (sigaltstack(&stack, nullptr) != 0) _exit(92);
}

// A second thread faults while the main thread goes on with its work; with
// a size given, the thread first installs an alternate signal stack of that
// size itself.
void CrashOnASecondThread(const std::string& sandbox, size_t ownSignalStack) {
  PrepareChild(sandbox);
  std::thread faulting([&] {
    if (ownSignalStack > 0) InstallOwnSignalStack(ownSignalStack);
    WriteNumber(sandbox + "/thread_id", syscall(SYS_gettid));
    Crash(Fault::Segmentation, sandbox);
  });
  faulting.detach();
  volatile unsigned long long work = 0;
  for (;;) work = work + 1;
}

// The faulting thread's alternate signal stack is a file filled with a
// pattern, so that the parent can see how much of it the handler used.
constexpr size_t kMeasuredStackSize = 64 * 1024;
constexpr unsigned char kUntouched = 0xa5;
volatile uintptr_t sSignalFrame = 0;

// A handler that only notes where the kernel's signal frame ends: the
// context lies at the frame's bottom.
void NoteSignalFrame(int, siginfo_t*, void* context) { sSignalFrame = reinterpret_cast<uintptr_t>(context); }

void CrashOnAThreadWithAMeasuredSignalStack(const std::string& sandbox) {
  PrepareChild(sandbox);
  std::thread faulting([&] {
    const int fd = open((sandbox + "/signal_stack").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, kMeasuredStackSize) != 0) _exit(93);
    void* memory = mmap(nullptr, kMeasuredStackSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) _exit(94);
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kMeasuredStackSize;
    if (sigaltstack(&stack, nullptr) != 0) _exit(92);
    struct sigaction action {};
    action.sa_sigaction = NoteSignalFrame;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGUSR2, &action, nullptr);
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), SIGUSR2);
    WriteNumber(sandbox + "/frame_offset", static_cast<long long>(sSignalFrame - reinterpret_cast<uintptr_t>(memory)));
    memset(memory, kUntouched, kMeasuredStackSize);
    WriteNumber(sandbox + "/thread_id", syscall(SYS_gettid));
    Crash(Fault::Segmentation, sandbox);
  });
  faulting.detach();
  for (;;) pause();
}

// The stack of the game's launcher thread overflows.
void OverflowTheLauncherThreadsStack(const std::string& sandbox) {
  PrepareChild(sandbox);
  vlm::LauncherThread::Run([&] {
    WriteNumber(sandbox + "/thread_id", syscall(SYS_gettid));
    Crash(Fault::StackOverflow, sandbox);
  });
}

int SignalOf(Fault fault) {
  switch (fault) {
    case Fault::Segmentation:
    case Fault::StackOverflow:
      return SIGSEGV;
    case Fault::Bus:
      return SIGBUS;
    case Fault::IllegalInstruction:
      return SIGILL;
    case Fault::FloatingPoint:
      return SIGFPE;
    case Fault::Abort:
    case Fault::UncaughtException:
      return SIGABRT;
  }
  return 0;
}

struct LogLine {
  int level;
  std::string file;
  std::string text;
};

class CrashHandlerTest : public ::testing::Test {
 protected:
  // The child process runs the test again from the start (a fresh program,
  // so its per-user folder follows XDG_DATA_HOME); it finds the sandbox the
  // parent made through the environment it inherited.
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* sandbox = getenv("TVK_CRASH_SANDBOX")) {
      mSandbox = sandbox;
      return;
    }
    // The crash helper outlives the child; as the nearest subreaper this
    // process inherits it and can wait for it.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    mOwner = std::make_unique<TempFolder>();
    mSandbox = mOwner->Path();
    std::filesystem::create_directories(mSandbox + "/work");
    SetVariable("TVK_CRASH_SANDBOX", mSandbox);
    SetVariable("XDG_DATA_HOME", mSandbox + "/data home");
    SetVariable("TVK_NO_DIALOGS", "1");
    UnsetVariable("TVK_DIALOG_ANSWER");
  }
  void TearDown() override {
    for (const auto& [name, value] : mSavedVariables) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  void SetVariable(const std::string& name, const std::string& value) {
    SaveVariable(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void UnsetVariable(const std::string& name) {
    SaveVariable(name);
    unsetenv(name.c_str());
  }
  void SaveVariable(const std::string& name) {
    if (mSavedVariables.count(name)) return;
    const char* old = getenv(name.c_str());
    mSavedVariables[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }

  std::string UserFolder() const { return mSandbox + "/data home/Tavik/"; }
  std::string DumpFolder() const { return UserFolder() + "crashdumps/"; }
  std::string RecordFile() const { return mSandbox + "/arguments.txt"; }

  void WriteSettings(mode_t mode) const { TempFolder::WriteFile(UserFolder() + "reporter.cfg", SettingsText(), mode); }
  void WriteFakeReporterInProgramFolder(int exitCode, const std::string& extraCommands = "") const {
    WriteFakeReporter(mSandbox + "/bin/reporter", RecordFile(), exitCode, extraCommands);
  }
  void ClearChildTraces() const {
    std::filesystem::remove_all(DumpFolder());
    for (const char* name : {"/log.txt", "/fault_address", "/helper_pid", "/arguments.txt", "/thread_id", "/game_state"})
      std::filesystem::remove(mSandbox + name);
  }

  // The helper answers after the child has ended: waits until it is gone too
  // (bounded, so that a hanging helper fails the test rather than the run).
  void WaitForTheHelper() const {
    const pid_t helper = static_cast<pid_t>(ReadNumber(mSandbox + "/helper_pid"));
    ASSERT_GT(helper, 0) << "the child started no crash helper";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      int status = 0;
      const pid_t waited = waitpid(helper, &status, WNOHANG);
      if (waited == helper) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the helper ended with status " << status;
        return;
      }
      if (waited < 0 && kill(helper, 0) != 0) return;  // not ours to wait for, and gone
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the crash helper did not end";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The one dump the child wrote; fails the test when there is not exactly one.
  std::string OnlyDump() const {
    std::vector<std::string> dumps;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(DumpFolder(), ignored))
      dumps.push_back(entry.path().string());
    EXPECT_EQ(dumps.size(), 1u) << DumpFolder();
    return dumps.empty() ? std::string() : dumps[0];
  }

  std::vector<LogLine> ReadLog() const {
    std::vector<LogLine> lines;
    for (const std::string& line : ReadLines(mSandbox + "/log.txt")) {
      const size_t first = line.find('|');
      const size_t second = line.find('|', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      lines.push_back({std::stoi(line.substr(0, first)), line.substr(first + 1, second - first - 1),
                       line.substr(second + 1)});
    }
    return lines;
  }
  std::vector<std::string> CrashLines() const {
    std::vector<std::string> texts;
    for (const LogLine& line : ReadLog())
      if (line.file == "MiniDumper" && line.level == mrl::LOG_ERROR) texts.push_back(line.text);
    return texts;
  }
  bool LogContains(const std::string& text) const {
    for (const LogLine& line : ReadLog())
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }

  void ExpectLogNeverHoldsThePassword() const {
    EXPECT_EQ(TempFolder::ReadFile(mSandbox + "/log.txt").find(kPassword), std::string::npos);
  }

  std::string mSandbox;
  std::unique_ptr<TempFolder> mOwner;
  std::map<std::string, std::optional<std::string>> mSavedVariables;
};

// Checks the dump against the signal and returns the faulting thread's
// instruction pointer (0 when the dump is unusable).
uint64_t ExpectDumpOf(const std::string& path, int signal, uint32_t* faultingThread = nullptr) {
  const std::string name = std::filesystem::path(path).filename().string();
  EXPECT_EQ(name.rfind("dump_", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".dmp");
  const MinidumpReader dump(path);
  EXPECT_TRUE(dump.HasValidHeader());
  const auto exception = dump.ReadException();
  if (!exception) {
    ADD_FAILURE() << "no exception stream in " << path;
    return 0;
  }
  EXPECT_EQ(exception->code, static_cast<uint32_t>(signal));
  const auto threads = dump.ReadThreads();
  EXPECT_EQ(threads.size(), 1u);
  if (!threads.empty()) {
    EXPECT_EQ(threads[0].threadId, exception->threadId);
    EXPECT_GT(threads[0].stack.size, 0u);
  }
  if (faultingThread) *faultingThread = exception->threadId;
  const uint64_t rip = dump.ContextRip(exception->context);
  EXPECT_NE(rip, 0u);
  return rip;
}

// The dump's checks (ExpectDumpOf), and that it names the thread other than
// the game's main one that the child recorded as faulting. Returns the RIP.
uint64_t ExpectDumpOfTheRecordedThread(const std::string& sandbox, const std::string& path) {
  uint32_t faultingThread = 0;
  const uint64_t rip = ExpectDumpOf(path, SIGSEGV, &faultingThread);
  const long long recordedThread = ReadNumber(sandbox + "/thread_id");
  EXPECT_NE(recordedThread, ReadNumber(sandbox + "/game_pid"));
  EXPECT_EQ(faultingThread, recordedThread);
  return rip;
}

std::vector<std::string> ExpectedCrashLines(int signal, uint64_t rip, bool stackOverflow) {
  char ripLine[40];
  snprintf(ripLine, sizeof ripLine, "RIP: 0x%016llx", static_cast<unsigned long long>(rip));
  char codeLine[40];
  snprintf(codeLine, sizeof codeLine, "Exception Code: 0x%x", signal);
  std::vector<std::string> expected;
  if (stackOverflow) expected.push_back("Stack overflow.");
  expected.insert(expected.end(), {codeLine, ripLine, "Minidump logged."});
  return expected;
}

TEST_F(CrashHandlerTest, EachFatalSignalLeavesADumpAndTheLogLinesThenEndsTheProcess) {
  const Fault faults[] = {Fault::Segmentation, Fault::Bus,   Fault::IllegalInstruction, Fault::FloatingPoint,
                          Fault::Abort,        Fault::UncaughtException, Fault::StackOverflow};
  for (Fault fault : faults) {
    const int signal = SignalOf(fault);
    SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + ", signal " + std::to_string(signal));
    ClearChildTraces();

    EXPECT_EXIT(RunCrashingChild(fault, mSandbox), ::testing::KilledBySignal(signal), "");
    WaitForTheHelper();

    const std::string path = OnlyDump();
    if (path.empty()) continue;
    const uint64_t rip = ExpectDumpOf(path, signal);
    if (fault == Fault::Segmentation || fault == Fault::Bus) {
      const MinidumpReader dump(path);
      ASSERT_TRUE(dump.ReadException());
      EXPECT_EQ(std::to_string(dump.ReadException()->address), TempFolder::ReadFile(mSandbox + "/fault_address"));
    }
    EXPECT_EQ(CrashLines(), ExpectedCrashLines(signal, rip, fault == Fault::StackOverflow));
    if (fault == Fault::UncaughtException) {
      EXPECT_TRUE(LogContains("Uncaught exception: nobody catches this"));
    }
    // Cancel is the unattended answer: nothing was sent.
    EXPECT_FALSE(std::filesystem::exists(RecordFile()));
  }
}

TEST_F(CrashHandlerTest, CrashWhileAnotherThreadHoldsTheLogLocksStillWritesTheDumpAndEnds) {
  // The question, the log and standard error all wait for locks the other
  // thread keeps; in the signal handler they would hang the process.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(CrashWhileAnotherThreadHoldsTheLogLocks(mSandbox), ::testing::KilledBySignal(SIGSEGV), "");
  WaitForTheHelper();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, tvk::CrashWatchdogSeconds);

  const std::string path = OnlyDump();
  ASSERT_FALSE(path.empty());
  const uint64_t rip = ExpectDumpOf(path, SIGSEGV);
  // The helper, a copy of the game from before the locks were taken, logs.
  EXPECT_TRUE(LogContains("Message box \"Oh no!\""));
  EXPECT_EQ(CrashLines(), ExpectedCrashLines(SIGSEGV, rip, false));
}

TEST_F(CrashHandlerTest, FaultOnASecondThreadEndsTheWholeProcessWithADumpNamingThatThread) {
  // The fake reporter notes whether the game still runs when the report is
  // sent: the last step after the question.
  SetVariable("TVK_DIALOG_ANSWER", "ok");
  WriteSettings(0600);
  WriteFakeReporterInProgramFolder(
      0, "state=$(sed 's/.*) //' /proc/$(cat '" + mSandbox + "/game_pid')/stat 2>/dev/null | cut -d' ' -f1)\n"
         "case \"$state\" in ''|Z|X) echo gone ;; *) echo running ;; esac > '" + mSandbox + "/game_state'");

  // The thread as it was started (a sanitizer gives it an alternate stack),
  // and one with the small alternate stack a library may give its threads:
  // far too small for the dump itself.
  const size_t ownSignalStacks[] = {0, 16 * 1024};
  for (size_t ownSignalStack : ownSignalStacks) {
    SCOPED_TRACE("alternate signal stack of its own: " + std::to_string(ownSignalStack) + " bytes");
    ClearChildTraces();
    EXPECT_EXIT(CrashOnASecondThread(mSandbox, ownSignalStack), ::testing::KilledBySignal(SIGSEGV), "");
    WaitForTheHelper();

    // No assertion that returns here: the child process runs this loop too,
    // up to its own case.
    const std::string path = OnlyDump();
    if (path.empty()) continue;
    const uint64_t rip = ExpectDumpOfTheRecordedThread(mSandbox, path);
    EXPECT_EQ(CrashLines(), ExpectedCrashLines(SIGSEGV, rip, false));
    EXPECT_EQ(ReadLines(RecordFile()), ExpectedArguments(path));
    EXPECT_EQ(TempFolder::ReadFile(mSandbox + "/game_state"), "gone\n");
  }
}

TEST_F(CrashHandlerTest, TheHandlerUsesOnlyAFewKilobytesOfTheFaultingThreadsStack) {
  // Functions are bound as the child starts: the dynamic linker, binding one
  // at its first call, saves as many registers on the stack as the processor
  // has, which would make the figure the processor's.
  SetVariable("LD_BIND_NOW", "1");
  EXPECT_EXIT(CrashOnAThreadWithAMeasuredSignalStack(mSandbox), ::testing::KilledBySignal(SIGSEGV), "");
  WaitForTheHelper();
  const std::string path = OnlyDump();
  ASSERT_FALSE(path.empty());
  ExpectDumpOfTheRecordedThread(mSandbox, path);

  const std::string stack = TempFolder::ReadFile(mSandbox + "/signal_stack");
  ASSERT_EQ(stack.size(), kMeasuredStackSize);
  size_t lowestTouched = 0;
  while (lowestTouched < stack.size() && static_cast<unsigned char>(stack[lowestTouched]) == kUntouched)
    ++lowestTouched;
  // The kernel's frame (its size follows the processor's registers) starts
  // one return address below the context; the handler's own use lies below.
  const long long frameBottom = ReadNumber(mSandbox + "/frame_offset") - 8;
  ASSERT_GT(frameBottom, 0);
  const long long handlerBytes = frameBottom - static_cast<long long>(lowestTouched);
  const long long totalBytes = static_cast<long long>(stack.size() - lowestTouched);
  std::cout << "The crash handler used " << handlerBytes << " bytes of the faulting thread's stack below the "
            << totalBytes - handlerBytes << " bytes of the kernel's signal frame.\n";
  RecordProperty("handler_stack_bytes", std::to_string(handlerBytes));
  // About 2.8 KB in the sanitizer build (in the game, whose functions are
  // bound at their first call, about 1 KB more: see the README).
  EXPECT_LT(handlerBytes, 8 * 1024);
}

TEST_F(CrashHandlerTest, StackOverflowOnAThreadTheGameStartedLeavesADumpSayingSo) {
  EXPECT_EXIT(OverflowTheLauncherThreadsStack(mSandbox), ::testing::KilledBySignal(SIGSEGV), "");
  WaitForTheHelper();

  const std::string path = OnlyDump();
  ASSERT_FALSE(path.empty());
  const uint64_t rip = ExpectDumpOfTheRecordedThread(mSandbox, path);
  EXPECT_EQ(CrashLines(), ExpectedCrashLines(SIGSEGV, rip, true));
}

TEST_F(CrashHandlerTest, HelperEndsQuietlyWithAGameThatDidNotCrash) {
  EXPECT_EXIT(
      {
        PrepareChild(mSandbox);
        exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  WaitForTheHelper();
  EXPECT_FALSE(LogContains("Message box"));
  EXPECT_TRUE(CrashLines().empty());
}

TEST_F(CrashHandlerTest, WithoutItsHelperTheHandlerWritesTheLinesToStandardErrorItself) {
  EXPECT_EXIT(
      {
        PrepareChild(mSandbox);
        const pid_t helper = tvk::CrashHelper::ProcessId();
        kill(helper, SIGKILL);
        waitpid(helper, nullptr, 0);
        Crash(Fault::Segmentation, mSandbox);
      },
      ::testing::KilledBySignal(SIGSEGV), "\\[8\\] Exception Code: 0xb \\(MiniDumper:[0-9]+\\)\n\\[8\\] RIP: 0x");
  EXPECT_FALSE(OnlyDump().empty());
  EXPECT_TRUE(CrashLines().empty());
}

TEST_F(CrashHandlerTest, CancelStartsNoReporter) {
  WriteSettings(0600);
  WriteFakeReporterInProgramFolder(0);
  // Cancel chosen, and Cancel as the answer when no one is there to choose.
  for (const char* answer : {"cancel", ""}) {
    SCOPED_TRACE(std::string("TVK_DIALOG_ANSWER=") + answer);
    if (*answer)
      SetVariable("TVK_DIALOG_ANSWER", answer);
    else
      UnsetVariable("TVK_DIALOG_ANSWER");
    ClearChildTraces();
    EXPECT_EXIT(RunCrashingChild(Fault::Segmentation, mSandbox), ::testing::KilledBySignal(SIGSEGV), "");
    WaitForTheHelper();
    EXPECT_FALSE(OnlyDump().empty());
    EXPECT_FALSE(std::filesystem::exists(RecordFile()));
    EXPECT_TRUE(LogContains(
        "Message box \"Oh no!\": Game crashed! :(\\nHelp us by sending an error report? (answered Cancel)"));
    EXPECT_FALSE(LogContains("Crash report sent!"));
    EXPECT_FALSE(LogContains("Unable to send error report! :("));
    EXPECT_EQ(CrashLines().size(), 3u);
  }
}

TEST_F(CrashHandlerTest, OkStartsTheReporterWithNoPasswordOnItsCommandLineOrInItsEnvironment) {
  SetVariable("TVK_DIALOG_ANSWER", "ok");
  WriteSettings(0600);
  WriteFakeReporterInProgramFolder(0);
  EXPECT_EXIT(RunCrashingChild(Fault::Segmentation, mSandbox), ::testing::KilledBySignal(SIGSEGV), "");
  WaitForTheHelper();
  const std::string dump = OnlyDump();
  EXPECT_EQ(ReadLines(RecordFile()), ExpectedArguments(dump));
  const std::string environment = TempFolder::ReadFile(RecordFile() + ".environment");
  EXPECT_NE(environment.find("XDG_DATA_HOME="), std::string::npos) << "no environment recorded";
  EXPECT_EQ(TempFolder::ReadFile(RecordFile()).find(kPassword), std::string::npos);
  EXPECT_EQ(environment.find(kPassword), std::string::npos);
  EXPECT_TRUE(LogContains("Message box \"Thank you!\": Crash report sent!"));
  EXPECT_EQ(CrashLines().size(), 3u);
  ExpectLogNeverHoldsThePassword();
}

TEST_F(CrashHandlerTest, OkUsesTheReporterBesideTheProgramNeverOnePlantedInTheWorkingFolder) {
  SetVariable("TVK_DIALOG_ANSWER", "ok");
  WriteSettings(0600);
  WriteFakeReporter(mSandbox + "/work/reporter", RecordFile());
  EXPECT_EXIT(RunCrashingChild(Fault::Segmentation, mSandbox), ::testing::KilledBySignal(SIGSEGV), "");
  WaitForTheHelper();
  EXPECT_FALSE(std::filesystem::exists(RecordFile()));
  const std::string dump = OnlyDump();
  const std::string reports = UserFolder() + "reports/";
  EXPECT_EQ(TempFolder::ReadFile(reports + std::filesystem::path(dump).filename().string()),
            TempFolder::ReadFile(dump));
  EXPECT_NE(TempFolder::ReadFile(reports + "reports.log").find("attachment: " + dump), std::string::npos);
  EXPECT_TRUE(LogContains("Crash report sent!"));
}

TEST_F(CrashHandlerTest, OkWithoutUsableSettingsSendsNothing) {
  SetVariable("TVK_DIALOG_ANSWER", "ok");
  WriteFakeReporterInProgramFolder(0);
  struct Case {
    const char* what;
    int mode;  // -1: no settings file
    const char* logged;
  } cases[] = {{"no settings file", -1, "No crash reporter settings"},
               {"settings others may read", 0644, "can be read or changed by other users"},
               {"settings the group may read", 0640, "can be read or changed by other users"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(UserFolder() + "reporter.cfg");
    ClearChildTraces();
    if (c.mode >= 0) WriteSettings(static_cast<mode_t>(c.mode));
    EXPECT_EXIT(RunCrashingChild(Fault::Segmentation, mSandbox), ::testing::KilledBySignal(SIGSEGV), "");
    WaitForTheHelper();
    EXPECT_FALSE(std::filesystem::exists(RecordFile()));
    EXPECT_TRUE(LogContains(c.logged));
    EXPECT_TRUE(LogContains("Message box \"Error\": Unable to send error report! :("));
    EXPECT_EQ(CrashLines().size(), 3u);
    ExpectLogNeverHoldsThePassword();
  }
}

TEST_F(CrashHandlerTest, ReporterThatFailsIsAnUnsentReport) {
  SetVariable("TVK_DIALOG_ANSWER", "ok");
  WriteSettings(0600);
  WriteFakeReporterInProgramFolder(1);
  EXPECT_EXIT(RunCrashingChild(Fault::Segmentation, mSandbox), ::testing::KilledBySignal(SIGSEGV), "");
  WaitForTheHelper();
  EXPECT_TRUE(std::filesystem::exists(RecordFile()));
  EXPECT_TRUE(LogContains("Unable to send error report! :("));
  EXPECT_FALSE(LogContains("Crash report sent!"));
}

}  // namespace
