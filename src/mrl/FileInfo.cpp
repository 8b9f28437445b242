/*
 * Holds a path with backslashes turned to slashes and splits it at the last slash into folder and
 * name, and the name at its last dot into stem and extension. Paths are normalised on every way
 * in, so the getters only look for '/'.
 */
#include "mrl/FileInfo.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace mrl {

FileInfo::FileInfo(std::string_view path) { Set(path); }

// A slash goes between the parts only when the folder is non-empty and lacks one: ("a\\b",
// "c.txt") gives "a/b/c.txt", and ("", "c.txt") gives "c.txt".
FileInfo::FileInfo(std::string_view folder, std::string_view fileName) {
  std::string joined = NormalisePath(folder);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += NormalisePath(fileName);
  mPath = std::move(joined);
}

void FileInfo::Set(std::string_view path) { mPath = NormalisePath(path); }

std::string FileInfo::NormalisePath(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string FileInfo::GetFolder() const {
  const size_t slash = mPath.rfind('/');
  return slash == std::string::npos ? std::string() : mPath.substr(0, slash);
}

std::string FileInfo::GetName() const {
  const size_t slash = mPath.rfind('/');
  return slash == std::string::npos ? mPath : mPath.substr(slash + 1);
}

size_t FileInfo::FindExtensionDot() const {
  const size_t slash = mPath.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = mPath.rfind('.');
  // A dot at the name's start or in the folder part is no extension: ".hidden" and "a.b/file" have
  // none, and "x.tar.gz" has "gz".
  if (dot == std::string::npos || dot <= nameStart) return std::string::npos;
  return dot;
}

std::string FileInfo::GetNameWithoutExtension() const {
  const size_t slash = mPath.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = FindExtensionDot();
  return dot == std::string::npos ? mPath.substr(nameStart) : mPath.substr(nameStart, dot - nameStart);
}

std::string FileInfo::GetExtension() const {
  const size_t dot = FindExtensionDot();
  return dot == std::string::npos ? std::string() : mPath.substr(dot + 1);
}

bool FileInfo::Exists() const {
  if (mPath.empty()) return false;
  std::error_code error;
  const auto status = std::filesystem::status(mPath, error);
  // A folder and a missing path both count as not existing, and a status error also gives false.
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace mrl
