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

// Creates each missing folder of the path by its path, the last included.
void CreateByPath(const char* path, mode_t mode) {
  char partial[PATH_MAX];
  const size_t length = strlen(path);
  if (length >= sizeof partial) return;
  for (size_t i = 1; i <= length; ++i) {
    if (i < length && path[i] != '/') continue;
    memcpy(partial, path, i);
    partial[i] = '\0';
    mkdir(partial, mode);
  }
}

int OpenByPath(const char* folder, mode_t createMode) {
  if (createMode != 0) CreateByPath(folder, createMode);
  return open(folder[0] == '\0' ? "." : folder, kFolderFlags);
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
    if (createMode != 0) mkdirat(fd, name, createMode);
    const int child = openat(fd, name, kFolderFlags | O_NOFOLLOW);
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
  // The per-user folder itself is no link either; what is above it is
  // followed as the player laid it out.
  int root = open(sUserFolder, kFolderFlags | O_NOFOLLOW);
  if (root < 0 && errno == ENOENT && createMode != 0) {
    CreateByPath(sUserFolder, createMode);
    root = open(sUserFolder, kFolderFlags | O_NOFOLLOW);
  }
  if (root < 0) return -1;
  return WalkDown(root, folder + strlen(sUserFolder), createMode);
}

const char* FolderWalk::Reason(int error) {
  if (error == ENOTDIR || error == ELOOP) return "a link or a file stands on its folder's path";
  if (error == EINVAL) return "its path climbs out of its folder";
  return strerror(error);
}

}  // namespace mrl
