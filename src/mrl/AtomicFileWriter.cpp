#include "mrl/AtomicFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "mrl/Descriptor.h"
#include "mrl/FileInfo.h"
#include "mrl/FolderWalk.h"

namespace mrl {

namespace {

// The target name a folder check's temporary file is named after.
constexpr const char* kFolderCheckName = "write-check";

// A name no other writer of this process or of another one picks at the
// same time; O_EXCL refuses any that exists all the same.
std::string TemporaryName(const std::string& targetName, unsigned attempt) {
  static std::atomic<unsigned> sCounter{0};
  return "." + targetName + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(sCounter++) + "-" +
         std::to_string(attempt);
}

// Reads a run of decimal digits at the front of the text; false when there
// is none or it does not fit.
bool TakeNumber(std::string_view& text, unsigned long long& number) {
  size_t digits = 0;
  number = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    if (digits == 18) return false;
    number = number * 10 + static_cast<unsigned>(text[digits] - '0');
    ++digits;
  }
  text.remove_prefix(digits);
  return digits > 0;
}

// Whether the name is one TemporaryName gives (".NAME.tmp-PID-N-A"), and
// the process id in it.
bool IsTemporaryName(std::string_view name, pid_t& pid) {
  const size_t marker = name.rfind(".tmp-");
  if (name.size() < 2 || name[0] != '.' || marker == std::string_view::npos || marker < 2) return false;
  std::string_view rest = name.substr(marker + 5);
  unsigned long long process = 0, counter = 0, attempt = 0;
  if (!TakeNumber(rest, process) || rest.empty() || rest[0] != '-') return false;
  rest.remove_prefix(1);
  if (!TakeNumber(rest, counter) || rest.empty() || rest[0] != '-') return false;
  rest.remove_prefix(1);
  if (!TakeNumber(rest, attempt) || !rest.empty()) return false;
  if (process == 0 || process > static_cast<unsigned long long>(INT32_MAX)) return false;
  pid = static_cast<pid_t>(process);
  return true;
}

// A process id that no running process has: its writer was killed.
bool IsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the stale temporary files in the folder and the folders below
// it, entering no link; takes the descriptor over.
size_t RemoveStaleTemporariesIn(int folderFd, unsigned depth) {
  DIR* listing = fdopendir(folderFd);
  if (!listing) {
    close(folderFd);
    return 0;
  }
  size_t removed = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    pid_t pid = 0;
    if (S_ISREG(info.st_mode) && IsTemporaryName(name, pid) && IsGone(pid)) {
      if (unlinkat(folderFd, entry->d_name, 0) == 0) ++removed;
    } else if (S_ISDIR(info.st_mode) && depth > 0) {
      const int below = openat(folderFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (below >= 0) removed += RemoveStaleTemporariesIn(below, depth - 1);
    }
  }
  closedir(listing);
  return removed;
}

// A new temporary file for the target's name in the open folder, created
// exclusively and never through a link; not open, with errno set, when none
// can be made.
Descriptor CreateTemporary(int directory, const std::string& targetName, mode_t mode, std::string& temporary) {
  Descriptor file;
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    temporary = TemporaryName(targetName, attempt);
    file.Reset(openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.IsOpen() || errno != EEXIST) return file;
  }
  errno = EEXIST;
  return file;
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string_view path, mode_t mode)
    : mPath(FileInfo::NormalisePath(path)), mMode(mode) {}

bool AtomicFileWriter::Fail(const std::string& what, int error) {
  mError = what + " " + mPath + ": " + std::strerror(error);
  return false;
}

bool AtomicFileWriter::Write(std::string_view content) {
  mError.clear();
  const FileInfo target(mPath);
  const std::string name = target.GetName();
  if (name.empty()) return Fail("Cannot write", EISDIR);
  const std::string folder = target.GetPath().find('/') == std::string::npos ? "." : target.GetFolder();

  Descriptor directory(FolderWalk::Open(folder.empty() ? "/" : folder.c_str()));
  if (!directory.IsOpen()) {
    mError = "Cannot open the folder of " + mPath + ": " + FolderWalk::Reason(errno);
    return false;
  }

  std::string temporary;
  Descriptor file = CreateTemporary(directory.Get(), name, mMode, temporary);
  if (!file.IsOpen()) return Fail("Cannot create a temporary file for", errno);

  // The mode asked for, whatever the process's umask took away.
  bool written = fchmod(file.Get(), mMode) == 0 && WriteAll(file.Get(), content) && fsync(file.Get()) == 0;
  int error = errno;
  if (file.Close() != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written || renameat(directory.Get(), temporary.c_str(), directory.Get(), name.c_str()) != 0) {
    if (written) error = errno;
    unlinkat(directory.Get(), temporary.c_str(), 0);
    return Fail("Cannot write", error);
  }
  // The rename itself reaches the disk with the folder.
  fsync(directory.Get());
  return true;
}

std::string AtomicFileWriter::CheckFolder(std::string_view folder, mode_t createMode) {
  const Descriptor directory(FolderWalk::Open(FileInfo::NormalisePath(folder).c_str(), createMode));
  if (!directory.IsOpen())
    return errno == ENOTDIR || errno == ELOOP ? "a link or a file stands on its path" : FolderWalk::Reason(errno);
  std::string temporary;
  Descriptor file = CreateTemporary(directory.Get(), kFolderCheckName, sDefaultMode, temporary);
  if (!file.IsOpen()) return std::strerror(errno);
  file.Close();
  unlinkat(directory.Get(), temporary.c_str(), 0);
  return {};
}

size_t AtomicFileWriter::RemoveStaleTemporaries(std::string_view folder) {
  const int opened = FolderWalk::Open(FileInfo::NormalisePath(folder).c_str());
  return opened < 0 ? 0 : RemoveStaleTemporariesIn(opened, sStaleSearchDepth);
}

}  // namespace mrl
