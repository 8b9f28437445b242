#pragma once
#include <string>
#include <string_view>

#include "mrl/Descriptor.h"

namespace mrl {

// Marks a folder as in use by this process, so that a second process finds
// it taken. The mark is a lock on the file sFileName in the folder, which
// the system drops when the process ends, however it ends (a SIGKILL too):
// the file itself may stay, and means nothing without the lock.
//
// The lock is a POSIX record lock (fcntl F_SETLK), chosen for being the
// process's own: a child forked later (the crash helper, which outlives a
// crashed game for a while; a child on its way to exec the image decoder)
// never holds it, so the mark goes with the process that took it. The
// descriptor is opened close-on-exec all the same. The cost of that kind of
// lock: it falls when the process closes any descriptor of the file, so
// nothing but this class opens it, and two locks of one process on one
// folder do not exclude each other (one game a process).
class FolderLock {
 public:
  enum class Result { Taken, InUse, Failed };

  static constexpr const char* sFileName = "in-use.lock";

  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the folder (opened through FolderWalk, so no link
  // below the per-user folder is followed). InUse when another process
  // holds it; Failed, with the reason in GetError, when the lock file cannot
  // be made or locked.
  Result Take(std::string_view folder);
  // Drops the lock; the file stays.
  void Release() { mFile.Close(); }
  bool IsHeld() const { return mFile.IsOpen(); }
  const std::string& GetError() const { return mError; }

 private:
  Result Fail(const std::string& folder, const char* what, const char* reason);

  Descriptor mFile;
  std::string mError;
};

}  // namespace mrl
