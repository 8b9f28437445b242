#include "mrl/FileSystem.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "mrl/LogManager.h"

namespace mrl {

namespace fs = std::filesystem;

namespace {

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

bool FileSystem::AddResource(const Hash& id, std::string_view path) {
  FileInfo file(path);
  if (auto found = mResourceIndex.find(id.GetValue()); found != mResourceIndex.end()) {
    const Resource& existing = mResources[found->second];
    if (existing.file == file) return true;
    MRL_LOG(LOG_WARNING) << "Resource id " << id.GetText() << " is already registered for " << existing.file.GetPath()
                         << "; " << file.GetPath() << " is ignored";
    return false;
  }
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

bool FileSystem::FolderCreate(std::string_view path) const {
  const std::string normalised = FileInfo::NormalisePath(path);
  if (normalised.empty()) return false;
  std::error_code error;
  fs::create_directories(normalised, error);
  if (IsFolder(normalised)) return true;
  MRL_LOG(LOG_ERROR) << "Unable to create folder " << normalised << ": " << error.message();
  return false;
}

std::vector<std::string> FileSystem::GetFileListing(std::string_view folder, bool recursive) const {
  std::vector<std::string> names;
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
  const std::string path = folder.empty() ? std::string(".") : folder;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, bool>> folders;  // name, may descend
  std::error_code error;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    const std::string name = it->path().filename().string();
    if (it->is_directory(typeError)) {
      // Linked folders are listed but not walked: a link to a parent would never end.
      std::error_code linkError;
      folders.emplace_back(name, !it->is_symlink(linkError));
    } else if (!typeError) {
      files.push_back(name);
    }
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());

  if (wantFiles)
    for (const std::string& name : files) out.push_back(prefix + name);
  for (const auto& [name, mayDescend] : folders) {
    if (!wantFiles) out.push_back(prefix + name);
    if (recursive && mayDescend) ListFolder(path + "/" + name, prefix + name + "/", wantFiles, recursive, out);
  }
}

std::string FileSystem::GetWorkingDirectory() const {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (error) return ".";
  return WithoutTrailingSeparators(FileInfo::NormalisePath(current.string()));
}

std::string FileSystem::GetLocalAppDirectory() const {
  // Only an absolute XDG_DATA_HOME counts; relative values are invalid there.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return WithoutTrailingSeparators(dataHome);
  const std::string home = GetHomeDirectory();
  if (home.empty()) return ".local/share";
  return WithoutTrailingSeparators(home) + "/.local/share";
}

}  // namespace mrl
