#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tvk {

// The crash reporter's mail settings. They are kept out of the program and
// read from a private file of the player's, "reporter.cfg" in the per-user
// folder, one "key = value" per line:
//   sender = game@example.org
//   host = smtp.example.org:587
//   login = game
//   password = secret
//   recipient = crashes@example.org
// Blank lines and lines starting with '#' are ignored.
//
// The game reads the file for the reporter's command line, which holds no
// password; the reporter reads it again for the password. Both share this
// reader, which uses the standard library and the system only.
class ReporterSettings {
 public:
  // The settings file's name inside the per-user folder.
  static const char* const sSettingsFile;

  // Something wrong with the file, for the caller to log or print. No
  // problem text ever holds a value from the file.
  struct Problem {
    bool serious = false;  // an error rather than a warning
    std::string text;
  };

  // Reads the file. Nothing when it is missing, is a link or not a regular
  // file, can be read or written by anyone but its owner, belongs to another
  // user, or lacks a key; each such case and each line not understood is
  // added to the problems.
  static std::optional<ReporterSettings> Read(const std::string& path, std::vector<Problem>& problems);

  std::string mSender;
  std::string mHost;
  std::string mLogin;
  std::string mPassword;
  std::string mRecipient;
};

}  // namespace tvk
