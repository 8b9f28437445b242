#include "Core/MiniDumper.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "Core/CrashDialog.h"
#include "Core/CrashDumpThread.h"
#include "Core/CrashHelper.h"
#include "Core/CrashReporter.h"
#include "Core/FixedText.h"
#include "Core/MinidumpWriter.h"
#include "Core/ReporterSettings.h"
#include "mrl/FileSystem.h"
#include "mrl/FolderWalk.h"
#include "mrl/LogManager.h"
#include "mrl/Random.h"
#include "mrl/SignalStack.h"

namespace tvk {

const mrl::FileInfo UserFolder(mrl::FileSystem::Instance().GetLocalAppDirectory() + "/Tavik/");
const mrl::FileInfo CrashDumpFolder(UserFolder.GetPath() + "crashdumps/");
const mrl::FileInfo CheckpointFolder(UserFolder.GetPath() + "checkpoints/");

namespace {

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// The installing thread's alternate signal stack: also its stack overflow
// is caught.
constexpr size_t kSignalStackSize = 512 * 1024;
// A fault this close to the stack pointer, or this close below the lowest
// address the stack may grow to, is the stack running out.
constexpr uint64_t kStackOverflowReach = 64 * 1024;
constexpr uint64_t kStackGuardReach = 1024 * 1024;
// The names tried for the dumps of one second.
constexpr unsigned kDumpNamesASecond = 1000;

// Everything the signal handler reads is prepared here beforehand: it must
// not allocate.
char sDumpFolder[PATH_MAX];
mrl::SignalStack* sSignalStack = nullptr;
std::atomic<pid_t> sHandlingThread{0};
bool sTerminateHandlerSet = false;
// The crash being handled, filled by the faulting thread for the dump thread.
CrashContext sCrash;
CrashNotice sNotice;

pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void CopyText(char* target, size_t capacity, const char* text) {
  size_t length = strlen(text);
  if (length >= capacity) length = capacity - 1;
  memcpy(target, text, length);
  target[length] = '\0';
}

// Creates the dump file under the first free name of the second:
// "dump_<seconds>.dmp", then "dump_<seconds>-2.dmp" and on. Created
// exclusively, so a dump never replaces another file nor writes through a
// link at its name. The name is left in name; -1 when none could be made.
int CreateDumpFile(int folder, int64_t seconds, FixedText<NAME_MAX + 1>& name) {
  for (unsigned number = 1; number <= kDumpNamesASecond; ++number) {
    name.Clear();
    name.Append("dump_").AppendSignedDecimal(seconds);
    if (number > 1) name.Append("-").AppendDecimal(number);
    name.Append(".dmp");
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The crash's log lines, each with its own source line and no line feed of
// its own: a log line ends where its message ends. Built without the heap,
// so that the handler can write them itself when there is no helper.
struct CrashLine {
  int line = 0;
  FixedText<64> text;
};
constexpr size_t kMaxCrashLines = 4;

size_t BuildCrashLines(const CrashNotice& notice, CrashLine (&lines)[kMaxCrashLines]) {
  size_t count = 0;
  if (notice.stackOverflow) {
    lines[count].line = __LINE__;
    lines[count++].text.Append("Stack overflow.");
  }
  lines[count].line = __LINE__;
  lines[count++].text.Append("Exception Code: 0x").AppendHex(static_cast<uint32_t>(notice.signal));
  lines[count].line = __LINE__;
  lines[count++].text.Append("RIP: 0x").AppendHex(notice.instructionPointer, 16);
  lines[count].line = __LINE__;
  if (notice.dumpPath[0] != '\0')
    lines[count++].text.Append("Minidump logged.");
  else
    lines[count++].text.Append("No minidump: the crash-dump folder could not be written.");
  return count;
}

void LogCrash(const CrashNotice& notice) {
  CrashLine lines[kMaxCrashLines];
  const size_t count = BuildCrashLines(notice, lines);
  for (size_t i = 0; i < count; ++i) mrl::LogLine(mrl::LOG_ERROR, "MiniDumper", lines[i].line) << lines[i].text.c_str();
}

// Without a helper the handler writes the lines to standard error itself,
// as the console logger would, with plain writes.
void WriteCrashLinesToStandardError(const CrashNotice& notice) {
  CrashLine lines[kMaxCrashLines];
  const size_t count = BuildCrashLines(notice, lines);
  for (size_t i = 0; i < count; ++i) {
    FixedText<128> output;
    output.Append("[").AppendDecimal(mrl::LOG_ERROR).Append("] ").Append(lines[i].text.c_str());
    output.Append(" (MiniDumper:").AppendDecimal(static_cast<uint64_t>(lines[i].line)).Append(")\n");
    if (write(STDERR_FILENO, output.c_str(), output.Length()) < 0) return;
  }
}

void OfferReport(const char* dumpPath) {
  using Dialog = CrashDialog;
  const Dialog::Answer answer = Dialog::Show("Oh no!", "Game crashed! :(\nHelp us by sending an error report?",
                                             Dialog::Buttons::OkCancel, Dialog::Icon::Error);
  if (answer != Dialog::Answer::Ok) return;
  if (SendCrashReport(dumpPath))
    Dialog::Show("Thank you!", "Crash report sent!", Dialog::Buttons::Ok, Dialog::Icon::Information);
  else
    Dialog::Show("Error", "Unable to send error report! :(", Dialog::Buttons::Ok, Dialog::Icon::Error);
}

// Ends the process when the crash handling stalls: SIGALRM's default action
// ends every thread. The thread that asks for it may have the signal
// blocked (libraries block it in their own threads); it is let through here.
void StartWatchdog() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
  alarm(CrashWatchdogSeconds);
}

// A fault near the stack pointer, or near the lowest address the thread's
// stack may grow to (known for the threads with a signal stack of ours).
bool IsStackOverflow(int signal, const siginfo_t& info, uint64_t stackPointer, pid_t thread) {
  if (signal != SIGSEGV || info.si_code <= 0) return false;
  const auto address = reinterpret_cast<uint64_t>(info.si_addr);
  const uint64_t distance = address > stackPointer ? address - stackPointer : stackPointer - address;
  if (distance <= kStackOverflowReach) return true;
  const uint64_t lowest = mrl::SignalStack::StackLimitOf(thread);
  return lowest != 0 && address < lowest + kStackOverflowReach && address + kStackGuardReach >= lowest;
}

// The heavy part of the handling, done on the dump thread (or, in a process
// without one, on the faulting thread): the dump, then the notice to the
// helper, or the crash lines on standard error when there is no helper.
void DumpPendingCrash() {
  // Without a dump the crash is still told.
  WriteCrashDump(sCrash, sNotice);
  if (!CrashHelper::HandOver(sNotice)) WriteCrashLinesToStandardError(sNotice);
}

// Gives the signal back to the system: with the default action restored, a
// fault raised by the processor repeats when the handler returns; a signal
// that was sent is sent again and is delivered once the handler returns.
void ResendWithDefaultAction(int signal, const siginfo_t& info) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  if (info.si_code <= 0 || signal == SIGABRT) syscall(SYS_tgkill, getpid(), CurrentThreadId(), signal);
}

// The signal handler. Only calls that are safe in a signal handler: the
// dump, the notice to the helper, the signal sent on. Whatever the fault, the
// whole process ends here; the watchdog sees to it if anything stalls. The
// faulting thread only describes the crash and waits while the dump thread
// writes the dump, so that a small alternate signal stack is enough.
void CrashFilter(int signal, siginfo_t* info, void* context) {
  const pid_t self = CurrentThreadId();
  pid_t expected = 0;
  if (!sHandlingThread.compare_exchange_strong(expected, self)) {
    // Another thread is writing its dump and will end the process.
    if (expected != self)
      for (;;) pause();
    // The handler itself faulted: give up on this crash.
    ResendWithDefaultAction(signal, *info);
    return;
  }
  StartWatchdog();

  // The context stays valid on this thread's stack while it waits.
  sCrash.signal = signal;
  sCrash.code = info->si_code;
  sCrash.threadId = self;
  sCrash.context = static_cast<const ucontext_t*>(context);
  sCrash.faultAddress = info->si_code > 0 && signal != SIGABRT ? reinterpret_cast<uint64_t>(info->si_addr)
                                                               : sCrash.InstructionPointer();
  sCrash.stackOverflow = IsStackOverflow(signal, *info, sCrash.StackPointer(), self);
  if (!CrashDumpThread::RunJob()) DumpPendingCrash();
  ResendWithDefaultAction(signal, *info);
}

[[noreturn]] void OnUncaughtException() {
  // The log may wait for a lock another thread holds.
  StartWatchdog();
  if (std::exception_ptr exception = std::current_exception()) {
    try {
      std::rethrow_exception(exception);
    } catch (const std::exception& error) {
      MRL_LOG(mrl::LOG_ERROR) << "Uncaught exception: " << error.what();
    } catch (...) {
      MRL_LOG(mrl::LOG_ERROR) << "Uncaught exception of an unknown type.";
    }
  }
  std::abort();
}

// The installing thread's signal stack, made once and kept for the
// process's life (its exit work may still crash).
bool InstallSignalStack() {
  if (!sSignalStack) sSignalStack = new mrl::SignalStack(kSignalStackSize);
  return sSignalStack->IsInstalled();
}

}  // namespace

void SetCrashDumpFolder(const std::string& folder) {
  std::string withSeparator = folder;
  if (withSeparator.empty() || withSeparator.back() != '/') withSeparator += '/';
  CopyText(sDumpFolder, sizeof sDumpFolder, withSeparator.c_str());
}

void InstallCrashHandler() {
  if (sDumpFolder[0] == '\0') SetCrashDumpFolder(CrashDumpFolder.GetPath());
  MinidumpWriter::Prepare();
  CrashHelper::Start(AnswerCrash);
  // After the helper: the helper is forked while the game has one thread.
  CrashDumpThread::Start(DumpPendingCrash);
  if (!InstallSignalStack())
    MRL_LOG(mrl::LOG_WARNING) << "No separate stack for the crash handler: a stack overflow will not be reported.";

  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = CrashFilter;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals)
    if (sigaction(signal, &action, nullptr) != 0)
      MRL_LOG(mrl::LOG_WARNING) << "Cannot catch signal " << signal << ": " << strerror(errno);

  if (!sTerminateHandlerSet) {
    std::set_terminate(OnUncaughtException);
    sTerminateHandlerSet = true;
  }
}

int RunGuarded(int (*run)()) {
  const auto seed = static_cast<uint32_t>(static_cast<int64_t>(time(nullptr)));
  srand(seed);
  mrl::Random::Seed(seed);
  InstallCrashHandler();
  return run();
}

bool WriteCrashDump(const CrashContext& crash, CrashNotice& notice) {
  if (sDumpFolder[0] == '\0') SetCrashDumpFolder(CrashDumpFolder.GetPath());
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  notice.dumpPath[0] = '\0';
  notice.signal = crash.signal;
  notice.instructionPointer = crash.InstructionPointer();
  notice.threadId = crash.threadId;
  notice.stackOverflow = crash.stackOverflow;

  // The folder is entered without following a link below the per-user
  // folder: a linked crashdumps folder gets no dump.
  const int folder = mrl::FolderWalk::Open(sDumpFolder, 0700);
  if (folder < 0) return false;
  FixedText<NAME_MAX + 1> name;
  const int fd = CreateDumpFile(folder, static_cast<int64_t>(now.tv_sec), name);
  if (fd < 0) {
    close(folder);
    return false;
  }
  bool written = MinidumpWriter::Write(fd, crash);
  if (close(fd) != 0) written = false;
  if (!written) unlinkat(folder, name.c_str(), 0);  // a cut-off dump helps no one
  close(folder);
  if (!written) return false;

  FixedText<PATH_MAX> path;
  path.Append(sDumpFolder).Append(name.c_str());
  if (path.Fits()) CopyText(notice.dumpPath, sizeof notice.dumpPath, path.c_str());
  return path.Fits();
}

void AnswerCrash(const CrashNotice& notice) {
  if (notice.dumpPath[0] != '\0') OfferReport(notice.dumpPath);
  LogCrash(notice);
}

bool SendCrashReport(const std::string& dumpPath) {
  const std::string program = CrashReporter::FindProgram();
  if (program.empty()) {
    MRL_LOG(mrl::LOG_ERROR) << "The crash reporter \"" << CrashReporter::sProgramName << "\" was not found.";
    return false;
  }
  struct stat status;
  if (stat(dumpPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const auto settings = CrashReporter::LoadSettings(UserFolder.GetPath() + ReporterSettings::sSettingsFile);
  if (!settings) return false;
  return CrashReporter::Run(program, CrashReporter::BuildArguments(*settings, dumpPath));
}

}  // namespace tvk
