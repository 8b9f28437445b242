#include "mrl/FolderWalk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mrl {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A fixed buffer: the crash handler reads it.
char sUserFolder[PATH_MAX];

// Closes without losing the errno of the failure being reported.
void CloseKeepingError(int fd) {
  const int error = errno;
  close(fd);
  errno = error;
}

// When a folder could not be made and then not opened, the reason it could
// not be made (a read-only disk, no permission) says more than "missing".
int OpenAfterCreate(int openResult, int createError) {
  if (openResult < 0 && errno == ENOENT && createError != 0 && createError != EEXIST) errno = createError;
  return openResult;
}

// Creates each missing folder of the path by its path, the last included;
// the first reason a missing folder could not be made, or 0 (the folders
// below one that could not be made are only missing).
int CreateByPath(const char* path, mode_t mode) {
  char partial[PATH_MAX];
  const size_t length = strlen(path);
  if (length >= sizeof partial) return ENAMETOOLONG;
  int error = 0;
  for (size_t i = 1; i <= length; ++i) {
    if (i < length && path[i] != '/') continue;
    memcpy(partial, path, i);
    partial[i] = '\0';
    if (mkdir(partial, mode) != 0 && errno != EEXIST && error == 0) error = errno;
  }
  return error;
}

int OpenByPath(const char* folder, mode_t createMode) {
  const int createError = createMode != 0 ? CreateByPath(folder, createMode) : 0;
  return OpenAfterCreate(open(folder[0] == '\0' ? "." : folder, kFolderFlags), createError);
}

// Steps from the open folder down each part of the rest, never through a
// link; takes the descriptor over.
int WalkDown(int fd, const char* rest, mode_t createMode) {
  char name[NAME_MAX + 1];
  while (*rest != '\0') {
    const char* end = rest;
    while (*end != '\0' && *end != '/') ++end;
    const size_t length = static_cast<size_t>(end - rest);
    const char* next = *end == '/' ? end + 1 : end;
    if (length == 0 || (length == 1 && rest[0] == '.')) {
      rest = next;
      continue;
    }
    if (length > NAME_MAX || (length == 2 && rest[0] == '.' && rest[1] == '.')) {
      close(fd);
      errno = length > NAME_MAX ? ENAMETOOLONG : EINVAL;
      return -1;
    }
    memcpy(name, rest, length);
    name[length] = '\0';
    // An existing name is left to the open to judge.
    const int createError = createMode != 0 && mkdirat(fd, name, createMode) != 0 ? errno : 0;
    const int child = OpenAfterCreate(openat(fd, name, kFolderFlags | O_NOFOLLOW), createError);
    CloseKeepingError(fd);
    if (child < 0) return -1;
    fd = child;
    rest = next;
  }
  return fd;
}

}  // namespace

bool FolderWalk::SetUserFolder(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  sUserFolder[0] = '\0';
  if (folder.empty() || folder.front() != '/') return true;
  if (folder.size() >= sizeof sUserFolder) return false;
  memcpy(sUserFolder, folder.data(), folder.size());
  sUserFolder[folder.size()] = '\0';
  return true;
}

const char* FolderWalk::GetUserFolder() { return sUserFolder; }

bool FolderWalk::IsInUserFolder(const char* path) {
  const size_t length = strlen(sUserFolder);
  if (length == 0 || strncmp(path, sUserFolder, length) != 0) return false;
  return path[length] == '\0' || path[length] == '/';
}

int FolderWalk::Open(const char* folder, mode_t createMode) {
  if (!IsInUserFolder(folder)) return OpenByPath(folder, createMode);
  // The per-user folder is wherever the player keeps it: a link at its
  // name (the folder moved to another disk) is followed, as a link above it
  // is. Inside it the layout is the game's own.
  int root = open(sUserFolder, kFolderFlags);
  if (root < 0 && errno == ENOENT && createMode != 0)
    root = OpenAfterCreate(open(sUserFolder, kFolderFlags), CreateByPath(sUserFolder, createMode));
  if (root < 0) return -1;
  return WalkDown(root, folder + strlen(sUserFolder), createMode);
}

const char* FolderWalk::Reason(int error) {
  if (error == ENOTDIR || error == ELOOP) return "a link or a file stands on its folder's path";
  if (error == EINVAL) return "its path climbs out of its folder";
  return strerror(error);
}

}  // namespace mrl
