#pragma once
#include <string>

#include "ReportOptions.h"

// Keeps a report on this machine in place of mailing it: the attachment is
// copied into the reports folder and the mail's fields, without the password,
// are added to "reports.log" there. The folder is owner-only; no file is
// written through a link.
class ReportRecorder {
 public:
  explicit ReportRecorder(std::string folder) : mFolder(std::move(folder)) {}

  // False with an error text when the attachment cannot be read or the
  // report cannot be stored.
  bool Record(const ReportOptions& options, std::string& error) const;

 private:
  std::string mFolder;
};
