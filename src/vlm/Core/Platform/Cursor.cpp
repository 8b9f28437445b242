/*
 * Turns image files into SDL colour cursors and keeps track of which cursor is applied and whether
 * the pointer is shown. LoadFromFile decodes the image into top-down RGBA rows, wraps them in a
 * surface, reads a hot spot from a cursor file's header, clamps it into the image and creates the
 * cursor. Apply records the cursor in shared state and shows or hides the pointer. A cursor's
 * destructor switches back to the default shape if that cursor is the applied one. Each public
 * call first makes sure SDL video is up and does nothing useful if it is not.
 */
#include "vlm/Core/Platform/Cursor.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "Video.h"
#include "mrl/LogManager.h"
#include "vlm/util/ImageDecoder.h"

namespace vlm::platform {
namespace {

// No pointer shape is larger; a larger image is a wrong file, not a cursor.
constexpr std::uint32_t kLargestCursorSide = 1024;

// The decoded image, width * height * 4 bytes in RGBA order.
struct Pixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<unsigned char> rgba;
};

// Reads the image as rows from the top, four bytes a pixel.
bool ReadImage(const std::string& path, Pixels& pixels) {
  DecodedImage image;
  std::string reason;
  if (!ImageDecoder::Decode(path, kLargestCursorSide, ImageOrigin::UpperLeft, image, reason)) {
    MRL_LOG(mrl::LOG_WARNING) << "Cursor image \"" << path << "\" did not load: " << reason;
    return false;
  }
  pixels.width = static_cast<int32_t>(image.Width());
  pixels.height = static_cast<int32_t>(image.Height());
  const size_t count = static_cast<size_t>(image.Width()) * image.Height();
  const unsigned char* source = image.Pixels();
  // Four-byte pixels are taken as they are; any other depth is read as three-byte RGB.
  if (image.BytesPerPixel() == 4) {
    pixels.rgba.assign(source, source + count * 4);
    return true;
  }
  // An image without alpha is opaque.
  pixels.rgba.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    // Pixel i's three colour bytes at 3i move to 4i, and the alpha byte at 4i+3 is set to fully
    // opaque.
    std::copy_n(source + i * 3, 3, pixels.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4));
    pixels.rgba[i * 4 + 3] = 255;
  }
  return true;
}

// Cursor files (the icon format with type 2) carry the hot spot of their
// first image; every other image points with its top-left corner.
void ReadHotSpot(const std::string& path, int32_t& x, int32_t& y) {
  // The hot spot stays at (0, 0) when the file cannot be read or is not a cursor file.
  x = y = 0;
  std::ifstream file(path, std::ios::binary);
  // A six-byte directory header followed by the first 16-byte image entry.
  unsigned char header[6 + 16];
  if (!file.read(reinterpret_cast<char*>(header), sizeof(header))) return;
  // Reads a little-endian 16-bit value at the given offset.
  const auto word = [&](int offset) { return static_cast<int32_t>(header[offset] | (header[offset + 1] << 8)); };
  // Requires a reserved field of 0, type 2 and at least one image.
  const bool cursorFile = word(0) == 0 && word(2) == 2 && word(4) > 0;
  if (!cursorFile) return;
  // In a cursor file's entry, offsets 4 and 6 hold the hot spot's x and y.
  x = word(6 + 4);
  y = word(6 + 6);
}

SDL_Cursor* AsSdl(void* cursor) { return static_cast<SDL_Cursor*>(cursor); }

// Shared by all cursors: the one last applied, so that its destructor can detach it from the
// desktop.
Cursor*& AppliedCursor() {
  static Cursor* applied = nullptr;
  return applied;
}

bool& PointerShown() {
  static bool shown = true;
  return shown;
}

}  // namespace

std::unique_ptr<Cursor> Cursor::LoadFromFile(const std::string& path) {
  if (!EnsureVideo()) return nullptr;
  Pixels pixels;
  if (!ReadImage(path, pixels)) return nullptr;
  // The surface uses the vector's memory without copying it, and is freed below, before pixels
  // goes out of scope.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.rgba.data(), pixels.width, pixels.height, 32,
                                                            pixels.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  std::unique_ptr<Cursor> cursor(new Cursor);
  ReadHotSpot(path, cursor->mHotSpotX, cursor->mHotSpotY);
  // A hot spot outside the image is pulled inside; for example (40, 5) on a 32-wide image becomes
  // (31, 5).
  cursor->mHotSpotX = std::clamp(cursor->mHotSpotX, 0, pixels.width - 1);
  cursor->mHotSpotY = std::clamp(cursor->mHotSpotY, 0, pixels.height - 1);
  cursor->mWidth = pixels.width;
  cursor->mHeight = pixels.height;
  cursor->mSystemCursor = SDL_CreateColorCursor(surface, cursor->mHotSpotX, cursor->mHotSpotY);
  SDL_FreeSurface(surface);
  if (!cursor->mSystemCursor) {
    MRL_LOG(mrl::LOG_WARNING) << "Cursor \"" << path << "\" was refused: " << SDL_GetError();
    return nullptr;
  }
  return cursor;
}

Cursor* Cursor::Arrow() {
  if (!EnsureVideo()) return nullptr;
  // Created once, on the first call that finds video, and kept for the life of the program;
  // callers only borrow the pointer.
  static std::unique_ptr<Cursor> arrow = [] {
    std::unique_ptr<Cursor> cursor(new Cursor);
    cursor->mSystemCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return cursor;
  }();
  return arrow.get();
}

Cursor::~Cursor() {
  if (AppliedCursor() == this) {
    // The desktop must not keep showing a shape that is about to go.
    AppliedCursor() = nullptr;
    SDL_SetCursor(SDL_GetDefaultCursor());
  }
  if (mSystemCursor) SDL_FreeCursor(AsSdl(mSystemCursor));
}

void Cursor::Apply(Cursor* cursor) {
  if (!EnsureVideo()) return;
  AppliedCursor() = cursor;
  // The pointer counts as shown exactly when a cursor is given; passing null hides it.
  PointerShown() = cursor != nullptr;
  // A cursor without a system cursor leaves the current shape in place but still shows the
  // pointer.
  if (cursor && cursor->mSystemCursor) SDL_SetCursor(AsSdl(cursor->mSystemCursor));
  SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
}

Cursor* Cursor::GetApplied() { return AppliedCursor(); }

bool Cursor::IsPointerShown() { return PointerShown(); }

void Cursor::WarpTo(int32_t screenX, int32_t screenY) {
  if (EnsureVideo()) SDL_WarpMouseGlobal(screenX, screenY);
}

bool Cursor::GetPosition(int32_t& screenX, int32_t& screenY) {
  if (!EnsureVideo()) return false;
  int x = 0, y = 0;
  // The position is on the whole desktop, not relative to any window.
  SDL_GetGlobalMouseState(&x, &y);
  screenX = x;
  screenY = y;
  return true;
}

}  // namespace vlm::platform
