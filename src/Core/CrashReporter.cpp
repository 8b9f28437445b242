/*
 * Finds the outside reporter program, reads its mail settings, builds its argument list and runs
 * it, waiting until it exits. LoadSettings logs every problem in the settings file, serious ones
 * as errors. BuildArguments turns those settings and a dump path into the argument list. Run
 * spawns the program with those arguments without a shell and reports success only on a zero exit
 * code.
 */
#include "Core/CrashReporter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"

extern char** environ;

namespace tvk {

const char* const CrashReporter::sProgramName = "reporter";

namespace {

const char* const kSubject = "[Tavik] Crash Report";
const char* const kAttachmentType = ",application/x-dmp,a";
const int kBuildNumbers[] = {1, 1, 1948};

// Empty until SetProgramFolder sets it; it is handed to the file system's FindProgram as it
// stands.
std::string sProgramFolder;

// Joins the build numbers with dots after the fixed text: {1, 1, 1948} gives "Crash Dump Report
// Build: 1.1.1948".
std::string BuildMessage() {
  std::string message = "Crash Dump Report Build: ";
  for (size_t i = 0; i < std::size(kBuildNumbers); ++i) {
    if (i > 0) message += '.';
    message += std::to_string(kBuildNumbers[i]);
  }
  return message;
}

}  // namespace

std::string CrashReporter::FindProgram() { return mrl::FileSystem::Instance().FindProgram(sProgramFolder, sProgramName); }

void CrashReporter::SetProgramFolder(const std::string& folder) { sProgramFolder = folder; }

std::optional<ReporterSettings> CrashReporter::LoadSettings(const std::string& path) {
  std::vector<ReporterSettings::Problem> problems;
  auto settings = ReporterSettings::Read(path, problems);
  // Every problem Read collected is logged, whether or not settings came back.
  for (const ReporterSettings::Problem& problem : problems)
    MRL_LOG(problem.serious ? mrl::LOG_ERROR : mrl::LOG_WARNING) << problem.text;
  return settings;
}

std::vector<std::string> CrashReporter::BuildArguments(const ReporterSettings& settings,
                                                       const std::string& dumpPath) {
  return {"-f",     settings.mSender,    "-smtp",     settings.mHost,
          "-starttls", "-auth-login",    "-user",     settings.mLogin,
          "-sub",   kSubject,            "-t",        settings.mRecipient,
          "+cc",    "+bcc",              "+D",        "-attach",
          dumpPath + kAttachmentType,    "-M",        BuildMessage()};
}

bool CrashReporter::Run(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // argv[0] is the program path. The pointers refer into program and arguments, which outlive both
  // the spawn and the wait.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so the reporter never waits on the game's input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    MRL_LOG(mrl::LOG_ERROR) << "Cannot start the crash reporter \"" << program << "\": " << strerror(error);
    return false;
  }

  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A waitpid failure other than EINTR counts as failure, with no log line.
  if (waited != child) return false;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status))
    MRL_LOG(mrl::LOG_ERROR) << "The crash reporter failed with exit code " << WEXITSTATUS(status) << ".";
  else
    MRL_LOG(mrl::LOG_ERROR) << "The crash reporter ended by signal " << WTERMSIG(status) << ".";
  return false;
}

}  // namespace tvk
