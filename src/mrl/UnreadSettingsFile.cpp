#include "mrl/UnreadSettingsFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mrl/Descriptor.h"
#include "mrl/FileInfo.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"

namespace mrl {

namespace {

std::string KeptName(const std::string& name, unsigned attempt) {
  return name + ".unread" + (attempt == 0 ? "" : "-" + std::to_string(attempt + 1));
}

// A hard link keeps the bytes while the old name still holds them; where the
// file system or its owner refuses one, the file is moved to the new name
// instead. Neither ever replaces a file that has the new name.
bool KeepUnder(int folder, const std::string& name, const std::string& kept) {
  if (linkat(folder, name.c_str(), folder, kept.c_str(), 0) == 0) return true;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
  return renameat2(folder, name.c_str(), folder, kept.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

void UnreadSettingsFile::LoadFailed(std::string_view path) { mUnreadPath = FileInfo::NormalisePath(path); }

bool UnreadSettingsFile::KeepAsideBeforeSave(std::string_view path) {
  const std::string normalised = FileInfo::NormalisePath(path);
  if (mUnreadPath.empty() || mUnreadPath != normalised) return true;
  if (!KeepAside(normalised)) return false;
  // Kept once: a later save of the run replaces what this run wrote.
  mUnreadPath.clear();
  return true;
}

bool UnreadSettingsFile::KeepAside(const std::string& path) {
  const FileInfo file(path);
  const std::string name = file.GetName();
  const std::string folderPath = path.find('/') == std::string::npos ? "." : file.GetFolder();
  const auto refuse = [&path](const std::string& reason) {
    MRL_LOG(LOG_ERROR) << path << " could not be read, and its bytes could not be kept aside (" << reason
                       << "): it is left as it is, and the new settings are not saved.";
    return false;
  };
  // Opened as every per-user write opens its folder: no link below the
  // per-user folder is followed.
  const Descriptor folder = FileSystem::Instance().OpenWritableFolder(folderPath.empty() ? "/" : folderPath);
  if (!folder.IsOpen()) return refuse(std::strerror(errno));
  struct stat status {};
  if (fstatat(folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || refuse(std::strerror(errno));
  // Only a regular file holds bytes of the player's.
  if (!S_ISREG(status.st_mode)) return true;
  for (unsigned attempt = 0; attempt < sMaxKeptNames; ++attempt) {
    const std::string kept = KeptName(name, attempt);
    if (KeepUnder(folder.Get(), name, kept)) {
      mKeptPath = (folderPath == "." ? "" : folderPath + "/") + kept;
      MRL_LOG(LOG_WARNING) << path << " could not be read; its bytes are kept as " << mKeptPath
                           << " before the new settings replace it.";
      return true;
    }
    if (errno != EEXIST) return refuse(std::strerror(errno));
  }
  return refuse("every name up to " + KeptName(name, sMaxKeptNames - 1) + " is taken");
}

}  // namespace mrl
