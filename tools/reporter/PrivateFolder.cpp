/*
 * Keeps one open descriptor of an owner-only folder and reaches each file through it with the *at
 * calls, so names resolve inside that folder. Open must succeed before ReadFile or WriteFile use
 * the descriptor, and the destructor closes it. Writes go to an exclusively created temporary
 * file, are synced and are then renamed over the target.
 */
#include "PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Each missing folder of the path, from the top down, made owner-only.
void CreateMissingFolders(const std::string& path) {
  // The search starts at index 1 so a leading slash gives no empty prefix. A mkdir that fails on
  // an existing folder is ignored, and the open below catches whatever is really missing.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
  mkdir(path.c_str(), 0700);
}

bool WriteAll(int fd, const std::string& contents) {
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t wrote = write(fd, contents.data() + done, contents.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

PrivateFolder::~PrivateFolder() {
  if (mFd >= 0) close(mFd);
}

bool PrivateFolder::Open(const std::string& path, std::string& error) {
  mPath = path;
  while (mPath.size() > 1 && mPath.back() == '/') mPath.pop_back();
  CreateMissingFolders(mPath);
  mFd = open(mPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (mFd < 0) {
    error = SystemError("cannot open the folder \"" + mPath + "\" (a link is not followed)");
    return false;
  }
  struct stat status;
  // A folder of another user is refused outright rather than having its mode changed.
  if (fstat(mFd, &status) != 0 || status.st_uid != geteuid()) {
    error = "the folder \"" + mPath + "\" belongs to another user";
    return false;
  }
  // Reports hold crash dumps: memory of the player's game.
  if ((status.st_mode & 0777) != 0700 && fchmod(mFd, 0700) != 0) {
    error = SystemError("cannot restrict the folder \"" + mPath + "\" to its owner");
    return false;
  }
  return true;
}

bool PrivateFolder::ReadFile(const std::string& name, std::string& contents, std::string& error) const {
  contents.clear();
  // O_NONBLOCK keeps the open of a FIFO from blocking, and the S_ISREG check below then refuses
  // it.
  const int fd = openat(mFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is a success with empty contents.
    if (errno == ENOENT) return true;
    error = SystemError("cannot read \"" + name + "\" in \"" + mPath + "\" (a link is not followed)");
    return false;
  }
  struct stat status;
  bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  char chunk[65536];
  ssize_t got = 0;
  // The loop reads until end of file and retries on EINTR; any other read error leaves got
  // negative and fails the read.
  while (ok && ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)))
    if (got > 0) contents.append(chunk, static_cast<size_t>(got));
  if (got < 0) ok = false;
  close(fd);
  if (!ok) error = "\"" + name + "\" in \"" + mPath + "\" is not a readable regular file";
  return ok;
}

bool PrivateFolder::WriteFile(const std::string& name, const std::string& contents, std::string& error) const {
  // The process id in the name keeps two processes that write the same file from sharing a
  // temporary.
  const std::string temporary = "." + name + ".tmp" + std::to_string(getpid());
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(mFd, temporary.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Left behind by an earlier run of the same process id.
    unlinkat(mFd, temporary.c_str(), 0);
    fd = openat(mFd, temporary.c_str(), flags, 0600);
  }
  if (fd < 0) {
    error = SystemError("cannot create \"" + temporary + "\" in \"" + mPath + "\"");
    return false;
  }
  // The fsync comes before the rename so the contents are on disk before the name points at them,
  // and a failed close also counts as a failure.
  bool ok = WriteAll(fd, contents) && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok && renameat(mFd, temporary.c_str(), mFd, name.c_str()) == 0) return true;
  error = SystemError("cannot write \"" + name + "\" in \"" + mPath + "\"");
  // On any failure the temporary is removed and the old file stays as it was.
  unlinkat(mFd, temporary.c_str(), 0);
  return false;
}
