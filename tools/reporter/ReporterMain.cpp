// reporter: records a crash report handed over by the game.
// Exit codes: 0 recorded, 2 bad command line, 3 the report could not be kept,
// 4 no usable mail settings.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "Core/ReporterSettings.h"
#include "ReportOptions.h"
#include "ReportRecorder.h"

namespace {

// The player's folder of the game: $XDG_DATA_HOME/Tavik/ when that variable
// is an absolute path, else $HOME/.local/share/Tavik/, as the game has it.
std::string UserFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/Tavik/";
}

// The password comes from the settings file, never from the game: the
// command line and the environment of a process are open to other users.
bool HasMailPassword(const std::string& userFolder) {
  std::vector<tvk::ReporterSettings::Problem> problems;
  const auto settings =
      tvk::ReporterSettings::Read(userFolder + tvk::ReporterSettings::sSettingsFile, problems);
  for (const auto& problem : problems) std::cerr << "reporter: " << problem.text << '\n';
  return settings.has_value();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  ReportOptions options;
  std::string error;
  if (!options.Parse(arguments, error)) {
    std::cerr << "reporter: " << error << '\n';
    return 2;
  }
  const std::string userFolder = UserFolder();
  if (!HasMailPassword(userFolder)) return 4;
  const ReportRecorder recorder(userFolder + "reports/");
  if (!recorder.Record(options, error)) {
    std::cerr << "reporter: " << error << '\n';
    return 3;
  }
  return 0;
}
