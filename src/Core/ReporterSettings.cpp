#include "Core/ReporterSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "mrl/LogManager.h"

namespace tvk {

const char* const ReporterSettings::sSettingsFile = "reporter.cfg";

namespace {

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Opens without following a link and checks the file itself: a regular file
// of this user that no one else may read or write.
bool ReadPrivateFile(const std::string& path, std::string& contents) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT)
      MRL_LOG(mrl::LOG_WARNING) << "No crash reporter settings in \"" << path << "\": no report can be sent.";
    else
      MRL_LOG(mrl::LOG_ERROR) << "Cannot open the crash reporter settings \"" << path << "\": " << strerror(errno);
    return false;
  }
  struct stat status;
  bool usable = fstat(fd, &status) == 0;
  if (usable && !S_ISREG(status.st_mode)) {
    MRL_LOG(mrl::LOG_ERROR) << "The crash reporter settings \"" << path << "\" are not a regular file; ignored.";
    usable = false;
  } else if (usable && status.st_uid != geteuid()) {
    MRL_LOG(mrl::LOG_ERROR) << "The crash reporter settings \"" << path
                            << "\" belong to another user; ignored.";
    usable = false;
  } else if (usable && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    MRL_LOG(mrl::LOG_ERROR) << "The crash reporter settings \"" << path
                            << "\" can be read or changed by other users; ignored. Only the owner may have access "
                               "(chmod 600).";
    usable = false;
  }
  if (usable) {
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
      if (got > 0) contents.append(chunk, static_cast<size_t>(got));
    if (got < 0) {
      MRL_LOG(mrl::LOG_ERROR) << "Cannot read the crash reporter settings \"" << path << "\".";
      usable = false;
    }
  }
  close(fd);
  return usable;
}

}  // namespace

std::optional<ReporterSettings> ReporterSettings::Load(const std::string& path) {
  std::string contents;
  if (!ReadPrivateFile(path, contents)) return std::nullopt;

  ReporterSettings settings;
  struct Key {
    const char* name;
    std::string ReporterSettings::*member;
    bool found;
  } keys[] = {{"sender", &ReporterSettings::mSender, false},
              {"host", &ReporterSettings::mHost, false},
              {"login", &ReporterSettings::mLogin, false},
              {"password", &ReporterSettings::mPassword, false},
              {"recipient", &ReporterSettings::mRecipient, false}};

  std::istringstream lines(contents);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    const std::string name = Trim(line.substr(0, equals));
    Key* key = nullptr;
    for (Key& candidate : keys)
      if (name == candidate.name) key = &candidate;
    if (equals == std::string::npos || !key) {
      // The line is not echoed: it may hold the password.
      MRL_LOG(mrl::LOG_WARNING) << "Crash reporter settings \"" << path << "\", line " << lineNumber
                                << ": not a known \"key = value\" line; ignored.";
      continue;
    }
    settings.*(key->member) = Trim(line.substr(equals + 1));
    key->found = !(settings.*(key->member)).empty();
  }

  bool complete = true;
  for (const Key& key : keys) {
    if (key.found) continue;
    MRL_LOG(mrl::LOG_ERROR) << "Crash reporter settings \"" << path << "\": no value for \"" << key.name << "\".";
    complete = false;
  }
  if (!complete) return std::nullopt;
  return settings;
}

}  // namespace tvk
