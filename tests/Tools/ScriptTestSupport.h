#pragma once
// Helpers shared by the script tests: a log capture and one-line script runs
// on the engine's machine.
#include <Bind/Bind.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Tools/ScriptEngine.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"

namespace tvk::test {

// Captures every log message while it lives.
class LogCapture {
 public:
  LogCapture() {
    auto logger = std::make_unique<mrl::MemoryLogger>();
    mLogger = logger.get();
    mrl::LogManager::Instance().AddLogger("ScriptTestCapture", std::move(logger));
  }
  ~LogCapture() { mrl::LogManager::Instance().RemoveLogger("ScriptTestCapture"); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<mrl::LogMessage>& Messages() const { return mLogger->GetMessages(); }
  bool Contains(const std::string& text, int level = -1) const { return mLogger->Contains(text, level); }
  void Clear() { mLogger->Clear(); }

  // The messages whose text contains the fragment, in order.
  std::vector<mrl::LogMessage> Matching(const std::string& fragment) const {
    std::vector<mrl::LogMessage> found;
    for (const mrl::LogMessage& message : Messages()) {
      if (message.text.find(fragment) != std::string::npos) found.push_back(message);
    }
    return found;
  }

 private:
  mrl::MemoryLogger* mLogger = nullptr;
};

// A fresh folder named after the running test, the working directory while
// it lives; the previous one comes back and the folder goes afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix)
      : mPrevious(std::filesystem::current_path()),
        mPath(std::filesystem::temp_directory_path() /
              (prefix + "_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(mPath);
    std::filesystem::create_directories(mPath);
    std::filesystem::current_path(mPath);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(mPrevious);
    std::filesystem::remove_all(mPath);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return mPath; }

  // Writes the file (relative to the folder) and returns its path.
  std::string Write(const std::string& relativePath, const std::string& text) const {
    const std::filesystem::path path = mPath / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path.string();
  }
  // A script file "scripts/<id>.nut" registered under the resource id.
  std::string AddScript(const std::string& id, const std::string& text) const {
    const std::string path = Write("scripts/" + id + ".nut", text);
    mrl::FileSystem::Instance().AddResource(mrl::Hash(id), path);
    return path;
  }

 private:
  std::filesystem::path mPrevious;
  std::filesystem::path mPath;
};

inline HSQUIRRELVM VM() { return CreateScriptEngine().GetVM(); }

// Compiles and runs the text with the root table as `this`; false on a
// compile or run-time error.
inline bool RunScript(const std::string& text) {
  bind::Script script(VM());
  return script.CompileString(text) && script.Run();
}

// The value of a root slot, converted; `fallback` when missing or of another type.
template <class T>
T RootValue(const char* name, T fallback = T()) {
  T value = fallback;
  if (!bind::Table::Root(VM()).GetValue(name, value)) return fallback;
  return value;
}

// Evaluates an expression by storing it in the root slot "_result".
template <class T>
T Evaluate(const std::string& expression, T fallback = T()) {
  bind::Table::Root(VM()).DeleteSlot("_result");
  if (!RunScript("_result <- (" + expression + ");")) return fallback;
  return RootValue<T>("_result", fallback);
}

// The elements of a script array, joined by commas.
inline std::string JoinArray(const std::string& arrayExpression) {
  RunScript(
      "function _joinForTest(items) { local text = \"\"; foreach (i, item in items) "
      "text += (i == 0 ? \"\" : \",\") + item; return text; }");
  return Evaluate<std::string>("_joinForTest(" + arrayExpression + ")", "<not an array>");
}

}  // namespace tvk::test
