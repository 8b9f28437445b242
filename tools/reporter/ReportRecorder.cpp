#include "ReportRecorder.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string ReportRecorder::DefaultFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.local/share";
  }
  return base + "/Tavik/reports/";
}

bool ReportRecorder::Record(const ReportOptions& options, std::string& error) const {
  std::error_code failure;
  if (!fs::is_regular_file(options.mAttachment, failure)) {
    error = "the attachment \"" + options.mAttachment + "\" is not a readable file";
    return false;
  }
  fs::create_directories(mFolder, failure);
  // Reports hold crash dumps: memory of the player's game.
  fs::permissions(mFolder, fs::perms::owner_all, fs::perm_options::replace, failure);

  const std::string copy = (fs::path(mFolder) / fs::path(options.mAttachment).filename()).string();
  if (!fs::copy_file(options.mAttachment, copy, fs::copy_options::overwrite_existing, failure)) {
    error = "cannot copy the attachment to \"" + copy + "\": " + failure.message();
    return false;
  }

  std::ofstream log((fs::path(mFolder) / "reports.log").string(), std::ios::app);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  log << "report " << seconds << '\n'
      << "from: " << options.mFrom << '\n'
      << "to: " << options.mTo << '\n'
      << "smtp: " << options.mHost << (options.mStartTls ? " starttls" : "")
      << (options.mAuthLogin ? " auth-login" : "") << '\n'
      << "user: " << options.mLogin << '\n'
      << "subject: " << options.mSubject << '\n'
      << "attachment: " << options.mAttachment << " (" << options.mAttachmentType << ", "
      << (options.mDisposition == "a" ? "attached" : "inline") << ") kept as " << copy << '\n'
      << "message: " << options.mMessage << '\n';
  for (const std::string& flag : options.mFlags) log << "flag: " << flag << '\n';
  log << '\n';
  log.flush();
  if (!log) {
    error = "cannot write \"reports.log\" in \"" + mFolder + "\"";
    return false;
  }
  return true;
}
