#pragma once
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace mrl {

// Message levels. A message may also carry no level (LOG_NONE): progress lines.
enum LogLevel : int { LOG_NONE = 0, LOG_INFO = 2, LOG_WARNING = 4, LOG_ERROR = 8 };

struct LogMessage {
  int level = LOG_NONE;
  std::string text;
  std::string file;
  int line = 0;
};

// A destination for finished messages. Registered under a name with the
// log manager, which owns it.
class ILogger {
 public:
  virtual ~ILogger() = default;
  virtual void Write(const LogMessage& message) = 0;
};

// The process-wide log. A message is opened by streaming a level, its text is
// streamed after it, and OutputMessage(file, line) sends it to every logger:
//   LogManager::Instance() << LOG_ERROR << "Bad value " << x;
//   LogManager::Instance().OutputMessage(__FILE__, __LINE__);
// MRL_LOG does the same in one statement.
//
// Every message reaches the loggers through Write, which makes its text and
// file name one plain line first (LogText): a line feed, any other control
// character or a byte that is not UTF-8 reaches no logger raw. Text meant as
// several lines is logged line by line by its caller (LogText::Lines).
class LogManager {
 public:
  static LogManager& Instance();

  LogManager& operator<<(LogLevel level);
  template <typename T>
  LogManager& operator<<(const T& value) {
    mStream << value;
    return *this;
  }

  void OutputMessage(const char* file, int line);
  void Write(const LogMessage& message);

  // Takes ownership; a logger already registered under the name is replaced.
  void AddLogger(const std::string& name, std::unique_ptr<ILogger> logger);
  void RemoveLogger(const std::string& name);
  ILogger* GetLogger(const std::string& name) const;

 private:
  LogManager();
  void WriteToLoggers(const LogMessage& message);
  int mLevel = LOG_NONE;
  std::ostringstream mStream;
  std::vector<std::pair<std::string, std::unique_ptr<ILogger>>> mLoggers;
};

// Writes "[level] text (file:line)" lines to standard error.
class ConsoleLogger : public ILogger {
 public:
  void Write(const LogMessage& message) override;
};

// Keeps every message in memory; tests read them back.
class MemoryLogger : public ILogger {
 public:
  void Write(const LogMessage& message) override { mMessages.push_back(message); }
  const std::vector<LogMessage>& GetMessages() const { return mMessages; }
  void Clear() { mMessages.clear(); }
  // True when some message at the level (or any level for -1) contains the text.
  bool Contains(const std::string& text, int level = -1) const;

 private:
  std::vector<LogMessage> mMessages;
};

// One message built by streaming; sent when the statement ends.
class LogLine {
 public:
  LogLine(int level, const char* file, int line) : mFile(file), mLine(line), mLevel(level) {}
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;
  ~LogLine();
  template <typename T>
  LogLine& operator<<(const T& value) {
    mStream << value;
    return *this;
  }

 private:
  const char* mFile;
  int mLine;
  int mLevel;
  std::ostringstream mStream;
};

}  // namespace mrl

#define MRL_LOG(level) ::mrl::LogLine((level), __FILE__, __LINE__)
