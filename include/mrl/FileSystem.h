#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mrl/Descriptor.h"
#include "mrl/FileInfo.h"
#include "mrl/Hash.h"

namespace mrl {

// The resource table (resource id to file) and the folder operations the
// engine needs. Every path may be given with "/" or "\\"; results use "/".
// Listings are sorted by name (byte order) so that every run lists alike.
class FileSystem {
 public:
  struct Resource {
    Hash id;
    FileInfo file;
  };
  using ResourceList = std::vector<Resource>;
  using Iterator = ResourceList::const_iterator;

  static FileSystem& Instance();

  // Registers the file under the id. The first registration of an id wins;
  // a later one for another path is refused with a warning. Returns whether
  // the table now maps the id to this path.
  bool AddResource(const Hash& id, std::string_view path);
  // The file of a resource id, or null when the id is unknown.
  const FileInfo* GetResource(const Hash& id) const;
  const FileInfo* operator[](const Hash& id) const { return GetResource(id); }
  void ClearResources();

  // The resources in the order they were added.
  Iterator Begin() const { return mResources.begin(); }
  Iterator End() const { return mResources.end(); }
  Iterator begin() const { return Begin(); }
  Iterator end() const { return End(); }
  size_t GetResourceCount() const { return mResources.size(); }

  bool FileExists(std::string_view path) const;
  bool FolderExists(std::string_view path) const;
  // True when the path itself is a symbolic link (to a file, a folder or
  // nothing). Walks over folders use it to leave links alone.
  bool IsLink(std::string_view path) const;
  // Creates the folder and any missing parents; true when it exists afterwards.
  bool FolderCreate(std::string_view path) const;
  // The same for folders of the per-user data: missing folders are created
  // 0700 (only the owner may enter them) and the folder itself is narrowed
  // to 0700 when it already exists. A link in its place is refused, and so
  // is a link anywhere below the per-user folder: nothing is created
  // through it. The per-user folder itself is the exception: a link in its
  // place is where the player keeps it, and is followed.
  bool PrivateFolderCreate(std::string_view path) const;

  // The per-user folder, below which no write follows a link (FolderWalk).
  // Set once by the game at start; empty when none is set.
  void SetUserFolder(std::string_view folder) const;
  std::string GetUserFolder() const;
  // The folder a file is to be written into, opened without following a
  // link below the per-user folder; not open (errno set) when it cannot be,
  // and FolderWalk::Reason(errno) says why. Every per-user write opens its
  // folder here (or through FolderWalk where it may not allocate).
  Descriptor OpenWritableFolder(std::string_view folder) const;

  // Replaces the file whole with the content through AtomicFileWriter (a
  // temporary file renamed over it, no link followed, mode 0600). False,
  // with a log line, on failure; the old file is then left as it was.
  bool WriteFileAtomically(std::string_view path, std::string_view content) const;

  // Names of the files (or folders) in a folder, sorted. Recursive listings
  // give paths relative to the folder ("sub/file.txt"): the folder's own
  // entries first, then each sub-folder's in name order. A missing folder
  // lists nothing.
  std::vector<std::string> GetFileListing(std::string_view folder, bool recursive = false) const;
  std::vector<std::string> GetFolderListing(std::string_view folder, bool recursive = false) const;

  // The process's working directory, without a trailing separator.
  std::string GetWorkingDirectory() const;
  // The folder of the running program's executable, without a trailing
  // separator; empty when it cannot be told.
  std::string GetExecutableDirectory() const;
  // The program `name` in `folder` (the executable's folder when empty,
  // never the working folder) when it is a regular file this process may
  // run; empty otherwise.
  std::string FindProgram(std::string_view folder, std::string_view name) const;
  // The per-user data folder: $XDG_DATA_HOME when set to an absolute path,
  // else $HOME/.local/share. No trailing separator.
  std::string GetLocalAppDirectory() const;

 private:
  FileSystem() = default;
  bool PrivateFolderCreateInUserFolder(const std::string& folder) const;
  void ListFolder(const std::string& folder, const std::string& prefix, bool wantFiles, bool recursive,
                  std::vector<std::string>& out) const;

  ResourceList mResources;
  std::unordered_map<uint32_t, size_t> mResourceIndex;
};

}  // namespace mrl
