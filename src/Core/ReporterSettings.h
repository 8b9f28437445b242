#pragma once
#include <optional>
#include <string>

namespace tvk {

// The mail settings handed to the crash reporter. They are kept out of the
// program and read from a private file of the player's, one "key = value"
// per line:
//   sender = game@example.org
//   host = smtp.example.org:587
//   login = game
//   password = secret
//   recipient = crashes@example.org
// Blank lines and lines starting with '#' are ignored.
class ReporterSettings {
 public:
  // The settings file's name inside the per-user folder.
  static const char* const sSettingsFile;

  // Reads the file. Nothing when it is missing, can be read by anyone but
  // its owner, belongs to another user, or lacks a key; each case is logged.
  // The password never appears in the log.
  static std::optional<ReporterSettings> Load(const std::string& path);

  std::string mSender;
  std::string mHost;
  std::string mLogin;
  std::string mPassword;
  std::string mRecipient;
};

}  // namespace tvk
