/*
 * Keeps a report on disk. Record first reads the whole attachment into memory and checks that its
 * base name can serve as a copy name. Only then does it open the folder through PrivateFolder,
 * write the copy, read the log, and write the log back whole with one DescribeReport block
 * appended. Any failure stops at that step with the error text filled in.
 */
#include "ReportRecorder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "PrivateFolder.h"

namespace fs = std::filesystem;

namespace {

const char* const kLogName = "reports.log";

bool ReadAttachment(const std::string& path, std::string& contents, std::string& error) {
  std::error_code failure;
  std::ifstream in(path, std::ios::binary);
  // Passing an error_code keeps the check from throwing; a directory or missing path fails here.
  if (fs::is_regular_file(path, failure) && in) {
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only bad() is tested, since reading to the end normally sets eof and fail.
    if (!in.bad()) return true;
  }
  error = "the attachment \"" + path + "\" is not a readable file";
  return false;
}

std::string DescribeReport(const ReportOptions& options, const std::string& copy) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::ostringstream block;
  block << "report " << seconds << '\n'
        << "from: " << options.mFrom << '\n'
        << "to: " << options.mTo << '\n'
        << "smtp: " << options.mHost << (options.mStartTls ? " starttls" : "")
        << (options.mAuthLogin ? " auth-login" : "") << '\n'
        << "user: " << options.mLogin << '\n'
        << "subject: " << options.mSubject << '\n'
        << "attachment: " << options.mAttachment << " (" << options.mAttachmentType << ", "
        << (options.mDisposition == "a" ? "attached" : "inline") << ") kept as " << copy << '\n'
        << "message: " << options.mMessage << '\n';
  for (const std::string& flag : options.mFlags) block << "flag: " << flag << '\n';
  // The blank line separates one report's block from the next in the log.
  block << '\n';
  return block.str();
}

}  // namespace

bool ReportRecorder::Record(const ReportOptions& options, std::string& error) const {
  std::string dump;
  if (!ReadAttachment(options.mAttachment, dump, error)) return false;
  const std::string copyName = fs::path(options.mAttachment).filename().string();
  // "dir/" yields an empty name, "." and ".." are not files, and a file named like the log would
  // overwrite it.
  if (copyName.empty() || copyName == "." || copyName == ".." || copyName == kLogName) {
    error = "the attachment \"" + options.mAttachment + "\" has no name a copy can be kept under";
    return false;
  }

  PrivateFolder folder;
  if (!folder.Open(mFolder, error) || !folder.WriteFile(copyName, dump, error)) return false;
  std::string log;
  if (!folder.ReadFile(kLogName, log, error)) return false;
  // The log records where the copy lives: the folder path joined with the copy's name.
  log += DescribeReport(options, (fs::path(mFolder) / copyName).string());
  return folder.WriteFile(kLogName, log, error);
}
