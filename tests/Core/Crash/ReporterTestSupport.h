#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "Core/ReporterSettings.h"
#include "TempFolder.h"

namespace crashtest {

inline const char* const kPassword = "s3cret-Pa55";

inline std::string SettingsText() {
  return std::string("sender = game@example.org\nhost = smtp.example.org:587\nlogin = game\npassword = ") + kPassword +
         "\nrecipient = crashes@example.org\n";
}

inline tvk::ReporterSettings Settings() {
  tvk::ReporterSettings settings;
  settings.mSender = "game@example.org";
  settings.mHost = "smtp.example.org:587";
  settings.mLogin = "game";
  settings.mPassword = kPassword;
  settings.mRecipient = "crashes@example.org";
  return settings;
}

// The reporter's command line for a dump, one word per entry, as a shell
// splits the documented line. It holds no password.
inline std::vector<std::string> ExpectedArguments(const std::string& dumpPath) {
  return {"-f",      "game@example.org",
          "-smtp",   "smtp.example.org:587",
          "-starttls", "-auth-login",
          "-user",   "game",
          "-sub",    "[Tavik] Crash Report",
          "-t",      "crashes@example.org",
          "+cc",     "+bcc",
          "+D",      "-attach",
          dumpPath + ",application/x-dmp,a",
          "-M",      "Crash Dump Report Build: 1.1.1948"};
}

// A fake reporter: a script that writes each argument on a line of the
// record file, its environment into the record file's name followed by
// ".environment", runs the extra shell commands and exits with the code.
inline void WriteFakeReporter(const std::string& path, const std::string& record, int exitCode = 0,
                              const std::string& extraCommands = "") {
  TempFolder::WriteFile(path,
                        "#!/bin/sh\n"
                        "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '" +
                            record + "'\nenv > '" + record + ".environment'\n" + extraCommands + "\nexit " +
                            std::to_string(exitCode) + "\n",
                        0700);
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(TempFolder::ReadFile(path));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path(buffer, length > 0 ? static_cast<size_t>(length) : 0);
  return path.substr(0, path.rfind('/'));
}

// Changes the working folder for the lifetime of the object.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) {
    char buffer[PATH_MAX];
    mPrevious = getcwd(buffer, sizeof buffer) ? buffer : "/";
    mChanged = chdir(folder.c_str()) == 0;
  }
  ~WorkingFolder() {
    if (chdir(mPrevious.c_str()) != 0) mChanged = false;
  }
  bool Changed() const { return mChanged; }

 private:
  std::string mPrevious;
  bool mChanged = false;
};

}  // namespace crashtest
