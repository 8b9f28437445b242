// lmapgen: writes the luminance map of the sample level, a 10 × 10 grid over
// its floor (from -5 to 5 in x and z) that brightens from 0.14 in the west
// to 0.86 in the east, so a figure walking round the middle passes from
// shadow into light. Usage: lmapgen <game folder>
//
// File layout (little-endian): origin x, y, z (floats), columns, rows
// (unsigned 32-bit), then rows × columns floats, row by row.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mrl/FileSystem.h"

namespace {

constexpr uint32_t kColumns = 10;
constexpr uint32_t kRows = 10;
constexpr float kOrigin[3] = {-5.0f, 0.0f, -5.0f};

void PutUint32(std::vector<unsigned char>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
}

void PutFloat(std::vector<unsigned char>& bytes, float value) {
  uint32_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  PutUint32(bytes, bits);
}

float Light(uint32_t column) { return 0.1f + 0.8f * (static_cast<float>(column) + 0.5f) / kColumns; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lmapgen <game folder>\n");
    return 2;
  }
  std::vector<unsigned char> bytes;
  for (const float coordinate : kOrigin) PutFloat(bytes, coordinate);
  PutUint32(bytes, kColumns);
  PutUint32(bytes, kRows);
  for (uint32_t row = 0; row < kRows; ++row)
    for (uint32_t column = 0; column < kColumns; ++column) PutFloat(bytes, Light(column));
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "levels";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string path = (folder / "level01.lmap").string();
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!mrl::FileSystem::Instance().WriteFileAtomically(path, content)) {
    std::fprintf(stderr, "lmapgen: could not write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
