#pragma once
#include <string>
#include <vector>

#include "Core/ReporterSettings.h"

namespace tvk {

// Starting the outside crash-reporter program "reporter" with a dump.
class CrashReporter {
 public:
  static const char* const sProgramName;

  // "reporter" in the working folder, else beside the running executable;
  // empty when neither exists.
  static std::string FindProgram();

  // The reporter's arguments, in order: the line
  //   -f <sender> -smtp <host> -starttls -auth-login -user <login>
  //   -pass <password> -sub "[Tavik] Crash Report" -t <recipient> +cc +bcc +D
  //   -attach <dump>,application/x-dmp,a -M "Crash Dump Report Build: 1.1.1948"
  // split into words as a shell would split it, except that each value stays
  // one word whatever it holds (a dump path with blanks).
  static std::vector<std::string> BuildArguments(const ReporterSettings& settings, const std::string& dumpPath);

  // Starts the program with the arguments, no shell involved, its input
  // from /dev/null; waits for it. True only when it ran and exited with 0.
  static bool Run(const std::string& program, const std::vector<std::string>& arguments);
};

}  // namespace tvk
