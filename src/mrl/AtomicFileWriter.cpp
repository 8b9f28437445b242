#include "mrl/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "mrl/Descriptor.h"
#include "mrl/FileInfo.h"

namespace mrl {

namespace {

// A name no other writer of this process or of another one picks at the
// same time; O_EXCL refuses any that exists all the same.
std::string TemporaryName(const std::string& targetName, unsigned attempt) {
  static std::atomic<unsigned> sCounter{0};
  return "." + targetName + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(sCounter++) + "-" +
         std::to_string(attempt);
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

  Descriptor directory(open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.IsOpen()) return Fail("Cannot open the folder of", errno);

  std::string temporary;
  Descriptor file;
  for (unsigned attempt = 0; attempt < 16 && !file.IsOpen(); ++attempt) {
    temporary = TemporaryName(name, attempt);
    file.Reset(openat(directory.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mMode));
    if (!file.IsOpen() && errno != EEXIST) return Fail("Cannot create a temporary file for", errno);
  }
  if (!file.IsOpen()) return Fail("Cannot create a temporary file for", EEXIST);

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

}  // namespace mrl
