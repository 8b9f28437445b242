#pragma once
#include <string>

#include "ReportOptions.h"

// Keeps a report on this machine in place of mailing it: the attachment is
// copied into the reports folder and the mail's fields, without the password,
// are appended to "reports.log" there.
class ReportRecorder {
 public:
  // $XDG_DATA_HOME/Tavik/reports/ when that variable is an absolute path,
  // else $HOME/.local/share/Tavik/reports/.
  static std::string DefaultFolder();

  explicit ReportRecorder(std::string folder) : mFolder(std::move(folder)) {}

  // False with an error text when the attachment cannot be read or the
  // report cannot be stored.
  bool Record(const ReportOptions& options, std::string& error) const;

 private:
  std::string mFolder;
};
