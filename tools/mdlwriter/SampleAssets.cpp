// mdlgen: writes the sample meshes of game/meshes and the sample textures of
// game/textures. Usage: mdlgen <game folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "EffectAssets.h"
#include "ImageFileWriter.h"
#include "MeshFileWriter.h"

namespace {

using tvk::tools::ImageFileWriter;
using tvk::tools::MeshFileWriter;
using Pixel = ImageFileWriter::Pixel;

constexpr int kTextureSide = 16;

// A two-tone checker, so that texture coordinates show.
Pixel Diffuse(int x, int y) {
  const bool light = ((x / 4) + (y / 4)) % 2 == 0;
  return light ? Pixel{200, 170, 120, 255} : Pixel{140, 110, 70, 255};
}

// Tangent-space normals tilted along u in alternate columns: a ribbed look.
Pixel Normal(int x, int) { return (x / 4) % 2 == 0 ? Pixel{128, 128, 255, 255} : Pixel{166, 128, 246, 255}; }

// A bright square in the middle on black: only the middle glows.
Pixel Glow(int x, int y) {
  const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
  return inside ? Pixel{255, 220, 120, 255} : Pixel{0, 0, 0, 255};
}

bool WriteMesh(const std::filesystem::path& folder, const char* name, const MeshFileWriter& mesh) {
  const std::string path = (folder / name).string();
  if (mesh.Write(path)) return true;
  std::fprintf(stderr, "mdlgen: could not write %s\n", path.c_str());
  return false;
}

bool WriteTexture(const std::filesystem::path& folder, const char* name, const ImageFileWriter::Painter& paint) {
  const std::string path = (folder / name).string();
  if (ImageFileWriter::WriteTga(path, kTextureSide, kTextureSide, paint)) return true;
  std::fprintf(stderr, "mdlgen: could not write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mdlgen <game folder>\n");
    return 2;
  }
  const std::filesystem::path game = argv[1];
  const std::filesystem::path meshes = game / "meshes";
  const std::filesystem::path textures = game / "textures";
  std::error_code error;
  std::filesystem::create_directories(meshes, error);
  std::filesystem::create_directories(textures, error);
  bool written = WriteMesh(meshes, "floor.mdl", MeshFileWriter::FloorPlane(10.0f));
  written = WriteMesh(meshes, "cube.mdl", MeshFileWriter::Cube()) && written;
  written = WriteMesh(meshes, "skinned.mdl", MeshFileWriter::SkinnedColumn()) && written;
  written = WriteTexture(textures, "diffuse.tga", Diffuse) && written;
  written = WriteTexture(textures, "normal.tga", Normal) && written;
  written = WriteTexture(textures, "glow.tga", Glow) && written;
  written = tvk::tools::WriteEffectAssets(game) && written;
  return written ? 0 : 1;
}
