// reporter: records a crash report handed over by the game.
// Exit codes: 0 recorded, 2 bad command line, 3 the report could not be kept.
#include <iostream>
#include <string>
#include <vector>

#include "ReportOptions.h"
#include "ReportRecorder.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  ReportOptions options;
  std::string error;
  if (!options.Parse(arguments, error)) {
    std::cerr << "reporter: " << error << '\n';
    return 2;
  }
  const ReportRecorder recorder(ReportRecorder::DefaultFolder());
  if (!recorder.Record(options, error)) {
    std::cerr << "reporter: " << error << '\n';
    return 3;
  }
  return 0;
}
