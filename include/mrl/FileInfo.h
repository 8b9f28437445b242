#pragma once
#include <string>
#include <string_view>

namespace mrl {

// A file location. Paths are kept with "/" separators; a path given with "\\"
// is converted, so Windows-style paths from data files work unchanged.
class FileInfo {
 public:
  FileInfo() = default;
  explicit FileInfo(std::string_view path);
  // The folder may be empty (the file name is then the path) and may end
  // with a separator.
  FileInfo(std::string_view folder, std::string_view fileName);

  void Set(std::string_view path);

  const std::string& GetPath() const { return mPath; }
  const char* c_str() const { return mPath.c_str(); }
  // Everything before the last separator; empty when the path has none.
  std::string GetFolder() const;
  // The last path component, with its extension.
  std::string GetName() const;
  std::string GetNameWithoutExtension() const;
  // The text after the last dot of the name, without the dot; empty when
  // there is none. A name's leading dot (".config") is no extension.
  std::string GetExtension() const;

  // True when a file (not a folder) exists at the path.
  bool Exists() const;
  bool IsEmpty() const { return mPath.empty(); }

  operator const std::string&() const { return mPath; }
  bool operator==(const FileInfo& other) const { return mPath == other.mPath; }

  // "\\" becomes "/".
  static std::string NormalisePath(std::string_view path);

 private:
  size_t FindExtensionDot() const;

  std::string mPath;
};

}  // namespace mrl
