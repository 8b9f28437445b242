/*
 * LogCapture adds a MemoryLogger under the name "game-test" for as long as it lives and removes it
 * by that name on destruction; it can't be copied, so that removal happens once. HasDisplay
 * reports whether DISPLAY is set and not empty.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mrl/LogManager.h"

namespace gametest {

// Collects the log while it lives.
class LogCapture {
 public:
  LogCapture() {
    auto logger = std::make_unique<mrl::MemoryLogger>();
    // The pointer is kept before ownership moves to the log manager, and it stays valid until the
    // destructor removes the logger.
    mLog = logger.get();
    mrl::LogManager::Instance().AddLogger("game-test", std::move(logger));
  }
  ~LogCapture() { mrl::LogManager::Instance().RemoveLogger("game-test"); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const mrl::MemoryLogger& Log() const { return *mLog; }
  // The texts of the messages that begin with the prefix, in order.
  std::vector<std::string> TextsStartingWith(const std::string& prefix) const {
    std::vector<std::string> texts;
    for (const mrl::LogMessage& message : mLog->GetMessages())
      if (message.text.rfind(prefix, 0) == 0) texts.push_back(message.text);
    return texts;
  }

 private:
  mrl::MemoryLogger* mLog = nullptr;
};

inline bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && display[0] != '\0';
}

}  // namespace gametest
