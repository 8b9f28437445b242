/*
 * Reads the crash reporter's settings file. ReadPrivateFile opens the path without following a
 * link, checks through fstat on the open descriptor that it is this user's regular file with no
 * group or other access, and reads it whole. Read then parses the text line by line into the five
 * members through a table of member pointers. Every refusal and every line not understood becomes
 * a Problem that quotes the path but no value, and a result comes back only when all five keys
 * have a non-blank value.
 */
#include "Core/ReporterSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace tvk {

const char* const ReporterSettings::sSettingsFile = "reporter.cfg";

namespace {

using Problems = std::vector<ReporterSettings::Problem>;

// Blanks include '\r', which getline leaves on lines of a file with CRLF endings. For example, "
// host = x\r" becomes "host = x", and an all-blank line becomes empty.
std::string Trim(const std::string& text) {
  const char* blanks = " \t\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Names what makes an open file unfit to hold a password; empty when it is
// a regular file of this user that no one else may read or write.
std::string WhyNotPrivate(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return "are not a regular file";
  if (status.st_uid != geteuid()) return "belong to another user";
  // Any group or other bit refuses the file: 0640 fails, while 0600 or 0400 passes.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return "can be read or changed by other users; only the owner may have access (chmod 600)";
  return {};
}

// Opens without following a link and checks the file itself.
bool ReadPrivateFile(const std::string& path, std::string& contents, Problems& problems) {
  // O_NOFOLLOW turns a final link into ELOOP. O_NONBLOCK keeps the open from waiting on a FIFO,
  // which WhyNotPrivate then refuses as not regular.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // A missing file is only a warning; a link or any other open failure is serious.
    if (errno == ENOENT)
      problems.push_back({false, "No crash reporter settings in " + Quoted(path) + ": no report can be sent."});
    else if (errno == ELOOP)
      problems.push_back({true, "The crash reporter settings " + Quoted(path) + " are a link; ignored."});
    else
      problems.push_back(
          {true, "Cannot open the crash reporter settings " + Quoted(path) + ": " + strerror(errno) + "."});
    return false;
  }
  struct stat status;
  // Checking the open descriptor rather than the path means the file examined is the one read.
  std::string unfit = fstat(fd, &status) == 0 ? WhyNotPrivate(status) : std::string("cannot be examined");
  if (unfit.empty()) {
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
      if (got > 0) contents.append(chunk, static_cast<size_t>(got));
    // After the loop, got is 0 at end of file or a negative non-EINTR error. Partial contents may
    // remain, but the false return makes Read give nothing.
    if (got < 0) unfit = "cannot be read";
  }
  close(fd);
  if (!unfit.empty())
    problems.push_back({true, "The crash reporter settings " + Quoted(path) + " " + unfit + "; ignored."});
  return unfit.empty();
}

}  // namespace

std::optional<ReporterSettings> ReporterSettings::Read(const std::string& path, Problems& problems) {
  std::string contents;
  if (!ReadPrivateFile(path, contents, problems)) return std::nullopt;

  ReporterSettings settings;
  // Member pointers let one loop assign any of the five strings. found is true only while the
  // key's last value is non-empty.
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
    // Without '=', equals is npos and the whole trimmed line becomes the name. The npos test below
    // refuses the line even when it spells a key, e.g. a bare "host".
    const std::string name = Trim(line.substr(0, equals));
    Key* key = nullptr;
    for (Key& candidate : keys)
      if (name == candidate.name) key = &candidate;
    if (equals == std::string::npos || !key) {
      // The line is not echoed: it may hold the password.
      problems.push_back({false, "Crash reporter settings " + Quoted(path) + ", line " + std::to_string(lineNumber) +
                                     ": not a known \"key = value\" line; ignored."});
      continue;
    }
    // The value keeps inner blanks and any later '=': "password = a=b" gives "a=b". A repeated key
    // overwrites the earlier one, so a final "password =" leaves the key missing.
    settings.*(key->member) = Trim(line.substr(equals + 1));
    key->found = !(settings.*(key->member)).empty();
  }

  // Every missing key is reported before giving up, not only the first.
  bool complete = true;
  for (const Key& key : keys) {
    if (key.found) continue;
    problems.push_back(
        {true, "Crash reporter settings " + Quoted(path) + ": no value for \"" + key.name + "\"."});
    complete = false;
  }
  if (!complete) return std::nullopt;
  return settings;
}

}  // namespace tvk
