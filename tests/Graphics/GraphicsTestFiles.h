#pragma once
// Files that the graphics tests write for themselves, in a folder of their
// own below the system's temporary folder; and the shared case printer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../Math/MathTestSupport.h"
#include "mrl/FileSystem.h"
#include "mrl/Hash.h"

namespace tvk::test {

inline std::string TemporaryFolder() {
  static const std::string folder = [] {
    std::string pattern = ::testing::TempDir() + "tvk_graphics_XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return (made ? std::string(made) : ::testing::TempDir()) + "/";
  }();
  return folder;
}

// Writes the bytes to a file of the temporary folder; returns its path.
inline std::string WriteTestFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = TemporaryFolder() + name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::string WriteTestFile(const std::string& name, const std::string& text) {
  return WriteTestFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// Writes the file and registers it with the file system under the resource
// id; returns its path.
template <class Content>
std::string WriteTestResource(const char* id, const std::string& name, const Content& content) {
  const std::string path = WriteTestFile(name, content);
  mrl::FileSystem::Instance().AddResource(mrl::Hash(id), path);
  return path;
}

}  // namespace tvk::test
