/*
 * A process-wide file service: a registry from resource hashes to files, existence and link
 * checks, plain and private (0700) folder creation, atomic writes through AtomicFileWriter, sorted
 * folder listings, and lookups of the working, executable and local data folders. Paths are
 * normalised to forward slashes wherever they enter. Resources sit in a vector with an index from
 * hash value to position, so AddResource and ClearResources change both together. Folder work
 * inside the per-user folder set by SetUserFolder goes through FolderWalk, which steps below that
 * folder without following links.
 */
#include "mrl/FileSystem.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "mrl/AtomicFileWriter.h"
#include "mrl/FolderWalk.h"
#include "mrl/LogManager.h"

namespace mrl {

namespace fs = std::filesystem;

namespace {

// is_directory follows links, so a link to a folder counts as a folder; an error gives false.
bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::string GetHomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // No HOME (a service or a stripped environment): ask the user database.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

// A lone "/" is kept so the root is never emptied: "/a//" gives "/a", and "/" stays "/".
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

FileSystem& FileSystem::Instance() {
  // Never destroyed: code running at program exit may still look files up.
  static FileSystem* instance = new FileSystem();
  return *instance;
}

// Registering an id again with the same file succeeds and changes nothing; with another file it
// warns, keeps the first and returns false. Ids are compared by hash value alone.
bool FileSystem::AddResource(const Hash& id, std::string_view path) {
  FileInfo file(path);
  if (auto found = mResourceIndex.find(id.GetValue()); found != mResourceIndex.end()) {
    const Resource& existing = mResources[found->second];
    if (existing.file == file) return true;
    MRL_LOG(LOG_WARNING) << "Resource id " << id.GetText() << " is already registered for " << existing.file.GetPath()
                         << "; " << file.GetPath() << " is ignored";
    return false;
  }
  // The index records the position the entry is about to take, so it must be set before the push.
  mResourceIndex.emplace(id.GetValue(), mResources.size());
  mResources.push_back(Resource{id, std::move(file)});
  return true;
}

const FileInfo* FileSystem::GetResource(const Hash& id) const {
  const auto found = mResourceIndex.find(id.GetValue());
  return found == mResourceIndex.end() ? nullptr : &mResources[found->second].file;
}

void FileSystem::ClearResources() {
  mResources.clear();
  mResourceIndex.clear();
}

bool FileSystem::FileExists(std::string_view path) const { return FileInfo(path).Exists(); }

bool FileSystem::FolderExists(std::string_view path) const {
  const std::string normalised = FileInfo::NormalisePath(path);
  return !normalised.empty() && IsFolder(normalised);
}

bool FileSystem::IsLink(std::string_view path) const {
  std::string normalised = WithoutTrailingSeparators(FileInfo::NormalisePath(path));
  std::error_code error;
  // Trailing slashes are dropped first, since with one the path would name the link's target
  // rather than the link itself.
  return !normalised.empty() && fs::is_symlink(normalised, error);
}

bool FileSystem::FolderCreate(std::string_view path) const {
  const std::string normalised = FileInfo::NormalisePath(path);
  if (normalised.empty()) return false;
  std::error_code error;
  // The error is only reported when no folder stands there afterwards, so a folder made meanwhile
  // by another process still counts as success.
  fs::create_directories(normalised, error);
  if (IsFolder(normalised)) return true;
  MRL_LOG(LOG_ERROR) << "Unable to create folder " << normalised << ": " << error.message();
  return false;
}

bool FileSystem::PrivateFolderCreate(std::string_view path) const {
  const std::string normalised = WithoutTrailingSeparators(FileInfo::NormalisePath(path));
  if (normalised.empty()) return false;
  if (FolderWalk::IsInUserFolder(normalised.c_str())) return PrivateFolderCreateInUserFolder(normalised);
  // Each missing component is made 0700 in turn, so no parent made here is
  // ever open to others, whatever the umask.
  for (size_t end = normalised.find('/', 1);; end = normalised.find('/', end + 1)) {
    const std::string partial = normalised.substr(0, end);
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      MRL_LOG(LOG_ERROR) << "Unable to create folder " << partial << ": " << std::strerror(errno);
      return false;
    }
    if (end == std::string::npos) break;
  }
  struct stat info {};
  // lstat, so a link left at the final name is reported rather than taken for the folder.
  if (lstat(normalised.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    MRL_LOG(LOG_ERROR) << "Unable to create folder " << normalised << ": something else has its name";
    return false;
  }
  // Only the final folder is tightened. A failed chmod only warns, and the call still returns
  // true.
  if ((info.st_mode & 07777) != 0700 && chmod(normalised.c_str(), 0700) != 0) {
    MRL_LOG(LOG_WARNING) << "Folder " << normalised << " is open to other users: " << std::strerror(errno);
  }
  return true;
}

// Below the per-user folder each folder is made and entered through the one
// above it, so a link on the way is refused rather than created through.
bool FileSystem::PrivateFolderCreateInUserFolder(const std::string& folder) const {
  // The create mode makes each missing folder 0700 on the way down.
  const Descriptor opened(FolderWalk::Open(folder.c_str(), 0700));
  if (!opened.IsOpen()) {
    const int error = errno;
    MRL_LOG(LOG_ERROR) << "Unable to create folder " << folder << ": "
                       << (error == ENOTDIR ? "something else has its name, or a link stands on its path"
                                            : FolderWalk::Reason(error));
    return false;
  }
  struct stat info {};
  // fstat on the open descriptor checks the very folder that was walked to, not whatever the name
  // points to now.
  if (fstat(opened.Get(), &info) == 0 && (info.st_mode & 07777) != 0700 && fchmod(opened.Get(), 0700) != 0) {
    MRL_LOG(LOG_WARNING) << "Folder " << folder << " is open to other users: " << std::strerror(errno);
  }
  return true;
}

void FileSystem::SetUserFolder(std::string_view folder) const {
  const std::string normalised = FileInfo::NormalisePath(folder);
  // The set fails only when the path does not fit FolderWalk's fixed buffer; an empty or relative
  // folder clears the guard instead.
  if (!FolderWalk::SetUserFolder(normalised))
    MRL_LOG(LOG_ERROR) << "The per-user folder " << normalised << " is too long to guard.";
}

std::string FileSystem::GetUserFolder() const { return FolderWalk::GetUserFolder(); }

Descriptor FileSystem::OpenWritableFolder(std::string_view folder) const {
  const std::string normalised = FileInfo::NormalisePath(folder);
  return Descriptor(FolderWalk::Open(normalised.c_str()));
}

bool FileSystem::WriteFileAtomically(std::string_view path, std::string_view content) const {
  AtomicFileWriter writer(path);
  if (writer.Write(content)) return true;
  // The writer's message names the path and the cause; the caller gets only false.
  MRL_LOG(LOG_ERROR) << writer.GetError();
  return false;
}

std::vector<std::string> FileSystem::GetFileListing(std::string_view folder, bool recursive) const {
  std::vector<std::string> names;
  // The prefix starts empty, so names come back relative to the folder, as "sub/file.txt" when
  // recursive.
  ListFolder(FileInfo::NormalisePath(folder), {}, true, recursive, names);
  return names;
}

std::vector<std::string> FileSystem::GetFolderListing(std::string_view folder, bool recursive) const {
  std::vector<std::string> names;
  ListFolder(FileInfo::NormalisePath(folder), {}, false, recursive, names);
  return names;
}

void FileSystem::ListFolder(const std::string& folder, const std::string& prefix, bool wantFiles, bool recursive,
                            std::vector<std::string>& out) const {
  // An empty folder lists the working directory.
  const std::string path = folder.empty() ? std::string(".") : folder;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, bool>> folders;  // name, may descend
  std::error_code error;
  // A folder that cannot be opened, or an error partway through, ends the loop quietly and keeps
  // what was gathered.
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    const std::string name = it->path().filename().string();
    // Entries whose type lookup fails are skipped; is_directory follows links, so a link to a
    // folder is filed among the folders.
    if (it->is_directory(typeError)) {
      // Linked folders are listed but not walked: a link to a parent would never end.
      std::error_code linkError;
      folders.emplace_back(name, !it->is_symlink(linkError));
    } else if (!typeError) {
      files.push_back(name);
    }
  }
  // Each level is sorted by name, so listings come out in the same order on every run. Files of a
  // level come before the contents of its subfolders, and each folder's name comes right before
  // its own contents.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());

  if (wantFiles)
    for (const std::string& name : files) out.push_back(prefix + name);
  for (const auto& [name, mayDescend] : folders) {
    if (!wantFiles) out.push_back(prefix + name);
    // The real path and the growing prefix are passed separately, so the walk uses full paths
    // while the output keeps relative names.
    if (recursive && mayDescend) ListFolder(path + "/" + name, prefix + name + "/", wantFiles, recursive, out);
  }
}

std::string FileSystem::GetWorkingDirectory() const {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  // A failure gives "." so callers still get a usable relative path.
  if (error) return ".";
  return WithoutTrailingSeparators(FileInfo::NormalisePath(current.string()));
}

std::string FileSystem::GetExecutableDirectory() const {
  std::error_code error;
  // Reads the /proc link to the running program; when it cannot be read the result is empty.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error || !executable.has_parent_path()) return {};
  return executable.parent_path().string();
}

std::string FileSystem::FindProgram(std::string_view folder, std::string_view name) const {
  // An empty folder means the program's own folder. The candidate must be a regular file the
  // process may execute, otherwise the result is empty.
  const std::string where = folder.empty() ? GetExecutableDirectory() : std::string(folder);
  if (where.empty()) return {};
  const std::string candidate = where + "/" + std::string(name);
  struct stat status;
  const bool runnable =
      stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0;
  return runnable ? candidate : std::string();
}

std::string FileSystem::GetLocalAppDirectory() const {
  // Only an absolute XDG_DATA_HOME counts; relative values are invalid there.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // An absolute XDG_DATA_HOME is used without its trailing slashes; otherwise HOME, then the user
  // database, gives the base.
  if (dataHome && dataHome[0] == '/') return WithoutTrailingSeparators(dataHome);
  const std::string home = GetHomeDirectory();
  // With no home at all, the relative ".local/share" is returned, which resolves against the
  // working directory.
  if (home.empty()) return ".local/share";
  return WithoutTrailingSeparators(home) + "/.local/share";
}

}  // namespace mrl
