/*
 * Takes an exclusive, non-waiting write lock on a lock file inside a folder, so that one process
 * at a time holds it. Take releases any earlier lock first, then returns Taken, InUse or Failed
 * with a message in mError. The lock is held while mFile stays open.
 */
#include "mrl/FolderLock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "mrl/FileInfo.h"
#include "mrl/FolderWalk.h"

namespace mrl {

FolderLock::Result FolderLock::Fail(const std::string& folder, const char* what, const char* reason) {
  mError = std::string(what) + " " + folder + sFileName + ": " + reason;
  mFile.Close();
  return Result::Failed;
}

FolderLock::Result FolderLock::Take(std::string_view folder) {
  Release();
  mError.clear();
  std::string path = FileInfo::NormalisePath(folder);
  // The trailing slash lets Fail's message join the folder and the file name directly.
  if (path.empty() || path.back() != '/') path += '/';
  const Descriptor directory(FolderWalk::Open(path.c_str()));
  if (!directory.IsOpen()) return Fail(path, "Cannot open the folder of", FolderWalk::Reason(errno));
  mFile.Reset(openat(directory.Get(), sFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!mFile.IsOpen()) return Fail(path, "Cannot open", std::strerror(errno));

  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from the start to the end, however long
  if (fcntl(mFile.Get(), F_SETLK, &whole) == 0) return Result::Taken;
  const int error = errno;
  // A conflicting lock is reported as either EAGAIN or EACCES, depending on the system. InUse
  // leaves mError empty.
  if (error == EAGAIN || error == EACCES) {
    mFile.Close();
    return Result::InUse;
  }
  return Fail(path, "Cannot lock", std::strerror(error));
}

}  // namespace mrl
