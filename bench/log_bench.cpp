// The log's path from a message to its loggers, and a script's print on its
// way there, in nanoseconds a message.
//
// Every message passes the log manager's check for text that must be shown
// escaped (a line feed, a control character, bytes that are not UTF-8);
// nearly all of them are plain. The cases:
//   plain         an engine line with numbers streamed in, to a logger that
//                 only counts bytes
//   escaped       a line holding a file's control bytes and a stray byte
//   console       the plain line written by the console logger (standard
//                 error goes to /dev/null for the run)
//   print         a script's print of one line, through the game's print
//                 handler
//
//   build-release/bin/bench_log [messages [case]]
// With a case named, only that case runs (for instruction counts under
// callgrind: plain, escaped, print or console).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FrameTiming.h"
#include "Tools/ScriptBindings.h"
#include "mrl/LogManager.h"

namespace {

// Counts what reaches it, so that no message is written for nothing.
class CountingLogger : public mrl::ILogger {
 public:
  void Write(const mrl::LogMessage& message) override { mBytes += message.text.size() + message.file.size(); }
  std::size_t Bytes() const { return mBytes; }

 private:
  std::size_t mBytes = 0;
};

constexpr int kRepeats = 7;

// The median over the repeats of the CPU time a message, in nanoseconds.
template <typename Message>
double NanosecondsPerMessage(long messages, Message&& message) {
  std::vector<double> times;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    const double start = bench::ThreadSeconds();
    for (long i = 0; i < messages; ++i) message(i);
    times.push_back((bench::ThreadSeconds() - start) / static_cast<double>(messages) * 1e9);
  }
  return bench::Summarise(times).median;
}

void LogPlain(long i) {
  MRL_LOG(mrl::LOG_INFO) << "Quad tree created! Models in quad tree: " << i << " in " << (i & 63) << " nodes.";
}

void LogEscaped(long i) {
  MRL_LOG(mrl::LOG_ERROR) << "Failed to load textures/ui_button.dds. Error: DDS compression \""
                          << "\n\x1b[\xff" << i << "\" is not read";
}

void PrintFromScript(long) {
  tvk::ScriptPrintHandler(nullptr, "%s", "Guard 3 reached waypoint 7 of its patrol route\n");
}

}  // namespace

int main(int argc, char** argv) {
  const long messages = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200000;
  const std::string only = argc > 2 ? argv[2] : "";
  const bool known = only.empty() || only == "plain" || only == "escaped" || only == "print" || only == "console";
  if (messages <= 0 || !known) {
    std::fprintf(stderr, "usage: bench_log [messages [plain|escaped|print|console]]\n");
    return 2;
  }
  const auto runs = [&only](const char* name) { return only.empty() || only == name; };
  mrl::LogManager& log = mrl::LogManager::Instance();
  log.RemoveLogger("Console");
  auto counting = std::make_unique<CountingLogger>();
  const CountingLogger* counted = counting.get();
  log.AddLogger("Counting", std::move(counting));

  std::printf("%-14s %10s\n", "case", "ns/message");
  if (runs("plain")) std::printf("%-14s %10.1f\n", "plain", NanosecondsPerMessage(messages, LogPlain));
  if (runs("escaped")) std::printf("%-14s %10.1f\n", "escaped", NanosecondsPerMessage(messages, LogEscaped));
  if (runs("print")) std::printf("%-14s %10.1f\n", "script print", NanosecondsPerMessage(messages, PrintFromScript));
  if (runs("console")) {
    std::fflush(stdout);
    if (!std::freopen("/dev/null", "w", stderr)) return 1;
    log.AddLogger("Console", std::make_unique<mrl::ConsoleLogger>());
    std::printf("%-14s %10.1f\n", "console", NanosecondsPerMessage(messages, LogPlain));
  }
  std::printf("(%zu bytes counted)\n", counted->Bytes());
  return 0;
}
