#include "EffectAssets.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ImageFileWriter.h"
#include "MeshFileWriter.h"

namespace tvk::tools {
namespace {

using Pixel = ImageFileWriter::Pixel;

constexpr int kSide = 32;
constexpr float kTwoPi = 6.2831853f;

std::uint8_t Byte(float value) {
  const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
  return static_cast<std::uint8_t>(std::lround(clamped * 255.0f));
}

// A smooth periodic value in 0 to 1 that tiles seamlessly across the image.
float Ripple(int x, int y, float u, float v) {
  const float s = static_cast<float>(x) / kSide;
  const float t = static_cast<float>(y) / kSide;
  return 0.5f + 0.25f * std::sin(kTwoPi * (u * s + t)) + 0.25f * std::cos(kTwoPi * (s + v * t));
}

// Molten rock: dark crust over orange, the two layers differing in pattern.
Pixel LavaDiffuse(int x, int y) {
  const float heat = Ripple(x, y, 2.0f, 1.0f);
  return {Byte(0.5f + 0.5f * heat), Byte(0.1f + 0.35f * heat), Byte(0.02f), 255};
}

Pixel Lava2Diffuse(int x, int y) {
  const float heat = Ripple(y, x, 1.0f, 3.0f);
  return {Byte(0.6f + 0.4f * heat), Byte(0.2f + 0.5f * heat * heat), Byte(0.05f), 255};
}

// The hot seams glow; the crust does not.
Pixel LavaGlow(int x, int y) {
  const float heat = Ripple(x, y, 2.0f, 1.0f);
  const float seam = heat > 0.6f ? (heat - 0.6f) / 0.4f : 0.0f;
  return {Byte(seam), Byte(seam * 0.5f), Byte(0.0f), 255};
}

// Tangent-space bumps following the ripple's slope.
Pixel LavaNormal(int x, int y) {
  const float dx = Ripple(x + 1, y, 2.0f, 1.0f) - Ripple(x - 1, y, 2.0f, 1.0f);
  const float dy = Ripple(x, y + 1, 2.0f, 1.0f) - Ripple(x, y - 1, 2.0f, 1.0f);
  return {Byte(0.5f - dx), Byte(0.5f - dy), Byte(1.0f), 255};
}

// Wisps of grey-white mist; alpha carries the density.
Pixel Fog(int x, int y) {
  const float density = Ripple(x, y, 1.0f, 2.0f);
  return {220, 225, 230, Byte(0.3f + 0.5f * density)};
}

// A denser, yellowish fog for scripts to switch to.
Pixel ThickFog(int x, int y) {
  const float density = Ripple(x, y, 3.0f, 1.0f);
  return {230, 220, 160, Byte(0.6f + 0.4f * density)};
}

// Screen-space distortion: red and green hold x and y shifts around 0.5.
Pixel HeatHazeDudv(int x, int y) {
  return {Byte(Ripple(x, y, 1.0f, 2.0f)), Byte(Ripple(y, x, 2.0f, 1.0f)), 128, 255};
}

// A projector's slide: a cool blue disc crossed by two dark bars, clear outside
// the disc so the floor shows around the projected image.
Pixel ProjectorSlide(int x, int y) {
  const float s = (static_cast<float>(x) + 0.5f) / kSide * 2.0f - 1.0f;
  const float t = (static_cast<float>(y) + 0.5f) / kSide * 2.0f - 1.0f;
  const float radius = std::sqrt(s * s + t * t);
  if (radius > 0.95f) return {0, 0, 0, 0};
  const float edge = radius > 0.8f ? (0.95f - radius) / 0.15f : 1.0f;
  const bool bar = std::fabs(s) < 0.1f || std::fabs(t) < 0.1f;
  return bar ? Pixel{20, 25, 60, Byte(edge)} : Pixel{60, 150, 255, Byte(0.85f * edge)};
}

bool Report(bool written, const std::filesystem::path& path) {
  if (!written) std::fprintf(stderr, "mdlgen: could not write %s\n", path.string().c_str());
  return written;
}

bool Texture(const std::filesystem::path& folder, const char* name, const ImageFileWriter::Painter& paint) {
  const std::filesystem::path path = folder / name;
  return Report(ImageFileWriter::WriteTga(path.string(), kSide, kSide, paint), path);
}

}  // namespace

bool WriteEffectAssets(const std::filesystem::path& game) {
  const std::filesystem::path floors = game / "meshes" / "floors";
  const std::filesystem::path doodads = game / "textures" / "doodads";
  const std::filesystem::path misc = game / "textures" / "misc";
  std::error_code error;
  for (const auto& folder : {floors, doodads, misc}) std::filesystem::create_directories(folder, error);
  // One unit square: the Transform's Scale gives the effect its size.
  bool written = Report(MeshFileWriter::FloorPlane(1.0f).Write((floors / "floor_plane.mdl").string()),
                        floors / "floor_plane.mdl");
  written = Texture(doodads, "lava_repeat_diffuse.tga", LavaDiffuse) && written;
  written = Texture(doodads, "lava2_repeat_diffuse.tga", Lava2Diffuse) && written;
  written = Texture(doodads, "lava_repeat_glow.tga", LavaGlow) && written;
  written = Texture(doodads, "lava_repeat_normal.tga", LavaNormal) && written;
  written = Texture(doodads, "fog_layer.tga", Fog) && written;
  written = Texture(doodads, "fog_layer_thick.tga", ThickFog) && written;
  written = Texture(misc, "heathaze_dudv.tga", HeatHazeDudv) && written;
  written = Texture(misc, "projector_slide.tga", ProjectorSlide) && written;
  return written;
}

}  // namespace tvk::tools
