#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder under /tmp, removed with everything in it at the end. The
// name holds a blank, so that paths built from it must be kept whole.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/tvk crash XXXXXX";
    if (mkdtemp(pattern)) mPath = pattern;
  }
  // Adopts an existing folder (made by another process) and removes it too.
  explicit TempFolder(std::string path) : mPath(std::move(path)) {}
  ~TempFolder() {
    std::error_code ignored;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return mPath; }
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }

  // Writes the file (and its folders) with the given permissions.
  static void WriteFile(const std::string& path, const std::string& contents, mode_t mode = 0600) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << contents;
    }
    chmod(path.c_str(), mode);
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string mPath;
};
