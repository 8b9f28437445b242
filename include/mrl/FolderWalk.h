#pragma once
#include <sys/types.h>

#include <string_view>

namespace mrl {

// Opens the folder a file is written into so that no link below the
// per-user folder is followed: the per-user folder is opened by its path,
// then each folder below it in turn with openat(O_NOFOLLOW), so a link in any
// part of the path below it is refused, not only in the last. The per-user
// folder is wherever the player keeps it: links above it (a linked home
// folder) and a link at its own name (the folder moved to another disk) are
// followed. A folder outside the per-user folder is opened by its path.
//
// Open and everything it reads are free of allocation and safe inside a
// signal handler: the crash dump is written through it.
class FolderWalk {
 public:
  // Set once by the game at start; an empty or relative folder sets none.
  // False when the folder is too long to keep.
  static bool SetUserFolder(std::string_view folder);
  // The per-user folder without a trailing "/"; "" when none is set.
  static const char* GetUserFolder();
  // Whether the path is the per-user folder or lies below it.
  static bool IsInUserFolder(const char* path);

  // A read-only descriptor of the folder (close-on-exec), or -1 with errno
  // set: ENOTDIR when a link or a file stands on the path, EINVAL for a ".."
  // below the per-user folder. With a create mode, missing folders are
  // created with it (the per-user folder and those above it by path); a
  // folder that could not be made gives the reason it could not (EROFS,
  // EACCES), not ENOENT.
  static int Open(const char* folder, mode_t createMode = 0);

  // The reason of a failed Open for a log line.
  static const char* Reason(int error);
};

}  // namespace mrl
