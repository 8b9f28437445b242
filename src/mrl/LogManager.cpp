#include "mrl/LogManager.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "mrl/LogText.h"

namespace mrl {

LogManager& LogManager::Instance() {
  static LogManager instance;
  return instance;
}

LogManager::LogManager() { AddLogger("Console", std::make_unique<ConsoleLogger>()); }

LogManager& LogManager::operator<<(LogLevel level) {
  mLevel = level;
  return *this;
}

void LogManager::OutputMessage(const char* file, int line) {
  LogMessage message{mLevel, mStream.str(), file ? file : "", line};
  mStream.str({});
  mStream.clear();
  mLevel = LOG_NONE;
  Write(message);
}

// Every message passes here, whatever loggers are registered, so this is
// where its text is made one plain line. Plain text, the common case, is
// scanned and passed on as it is.
void LogManager::Write(const LogMessage& message) {
  if (LogText::IsPlain(message.text) && LogText::IsPlain(message.file)) {
    WriteToLoggers(message);
    return;
  }
  WriteToLoggers(LogMessage{message.level, LogText::Escape(message.text), LogText::Escape(message.file), message.line});
}

void LogManager::WriteToLoggers(const LogMessage& message) {
  for (auto& [name, logger] : mLoggers) logger->Write(message);
}

void LogManager::AddLogger(const std::string& name, std::unique_ptr<ILogger> logger) {
  RemoveLogger(name);
  mLoggers.emplace_back(name, std::move(logger));
}

void LogManager::RemoveLogger(const std::string& name) {
  std::erase_if(mLoggers, [&](const auto& entry) { return entry.first == name; });
}

ILogger* LogManager::GetLogger(const std::string& name) const {
  for (const auto& [entryName, logger] : mLoggers)
    if (entryName == name) return logger.get();
  return nullptr;
}

// The line is put together first and written at once, so that lines that
// other threads or processes write to the same file stay apart.
void ConsoleLogger::Write(const LogMessage& message) {
  std::string line = "[" + std::to_string(message.level) + "] " + message.text;
  if (!message.file.empty()) line += " (" + message.file + ':' + std::to_string(message.line) + ')';
  line += '\n';
  std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
}

bool MemoryLogger::Contains(const std::string& text, int level) const {
  return std::any_of(mMessages.begin(), mMessages.end(), [&](const LogMessage& m) {
    return (level < 0 || m.level == level) && m.text.find(text) != std::string::npos;
  });
}

LogLine::~LogLine() { LogManager::Instance().Write(LogMessage{mLevel, mStream.str(), mFile ? mFile : "", mLine}); }

}  // namespace mrl
