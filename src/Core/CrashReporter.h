#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/ReporterSettings.h"

namespace tvk {

// Starting the outside crash-reporter program "reporter" with a dump.
class CrashReporter {
 public:
  static const char* const sProgramName;

  // "reporter" in the program folder (beside the running executable, the
  // game's own bin/ folder), never the working folder; empty when it is not
  // there or cannot be run.
  static std::string FindProgram();

  // Where FindProgram looks: beside the executable unless changed here
  // (tests); an empty folder restores that.
  static void SetProgramFolder(const std::string& folder);

  // Reads the mail settings of the file, logging each problem; the password
  // never appears in the log.
  static std::optional<ReporterSettings> LoadSettings(const std::string& path);

  // The reporter's arguments, in order: the line
  //   -f <sender> -smtp <host> -starttls -auth-login -user <login>
  //   -sub "[Tavik] Crash Report" -t <recipient> +cc +bcc +D
  //   -attach <dump>,application/x-dmp,a -M "Crash Dump Report Build: 1.1.1948"
  // split into words as a shell would split it, except that each value stays
  // one word whatever it holds (a dump path with blanks). The password is
  // not among them: the command line of a process is open to every local
  // user, so the reporter reads the password from the settings file itself.
  static std::vector<std::string> BuildArguments(const ReporterSettings& settings, const std::string& dumpPath);

  // Starts the program with the arguments, no shell involved, its input
  // from /dev/null; waits for it. True only when it ran and exited with 0.
  static bool Run(const std::string& program, const std::vector<std::string>& arguments);
};

}  // namespace tvk
