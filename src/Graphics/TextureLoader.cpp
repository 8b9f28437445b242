#include "Graphics/TextureLoader.h"

#include <IL/il.h>

#include <algorithm>

#include "Graphics/Texture.h"
#include "mrl/LogManager.h"
#include "vlm/util/ImageLibrary.h"

namespace tvk {

namespace {

// One DevIL image, deleted on every path out of the loader.
class ScopedImage {
 public:
  ScopedImage() {
    ilGenImages(1, &mName);
    ilBindImage(mName);
  }
  ~ScopedImage() { vlm::ImageLibrary::DeleteImage(mName); }
  ScopedImage(const ScopedImage&) = delete;
  ScopedImage& operator=(const ScopedImage&) = delete;

 private:
  ILuint mName = 0;
};

bool HasAlpha() {
  switch (ilGetInteger(IL_IMAGE_FORMAT)) {
    case IL_RGBA:
    case IL_BGRA:
    case IL_LUMINANCE_ALPHA:
    case IL_ALPHA:
      return true;
    case IL_COLOUR_INDEX: {
      const ILint palette = ilGetInteger(IL_PALETTE_TYPE);
      return palette == IL_PAL_RGBA32 || palette == IL_PAL_BGRA32;
    }
    default:
      return false;
  }
}

// Whether any alpha byte of the RGBA rows is below 255.
bool AnyTranslucentPixel(const ILubyte* data, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i) {
    if (data[i * 4 + 3] < 255) return true;
  }
  return false;
}

void LogLoadError(const std::string& path, const std::string& reason) {
  MRL_LOG(mrl::LOG_ERROR) << "Failed to load " << path << ". Error: " << reason;
}

// The file's header checked (no side beyond what the context can hold) and
// the image loaded into the bound DevIL image; a refusal or failure is
// logged as a failed load, with the reason.
bool LoadImage(const std::string& path) {
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  std::string reason;
  if (vlm::ImageLibrary::Load(path, static_cast<mrl::Uint32>(std::max(maxSide, 0)), reason)) return true;
  LogLoadError(path, reason);
  return false;
}

}  // namespace

Texture* TextureLoader::Load(const std::string& path, TextureDesc& desc) {
  ScopedImage image;
  if (!LoadImage(path)) return nullptr;
  // OpenGL is told RGB or RGBA bytes: TGA and BMP come as BGR, grey images
  // with one or two bytes a pixel, so every image is converted first.
  const bool alpha = HasAlpha();
  if (ilConvertImage(alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE) != IL_TRUE) {
    LogLoadError(path, vlm::ImageLibrary::TakeError());
    return nullptr;
  }
  const mrl::Uint32 width = static_cast<mrl::Uint32>(ilGetInteger(IL_IMAGE_WIDTH));
  const mrl::Uint32 height = static_cast<mrl::Uint32>(ilGetInteger(IL_IMAGE_HEIGHT));
  const ILubyte* data = ilGetData();

  desc.mWidth = width;
  desc.mHeight = height;
  if (alpha) {
    desc.mInternalFormat = desc.mLinearColour ? GL_RGBA8 : GL_SRGB_ALPHA;
    desc.mFormat = GL_RGBA;
  } else {
    desc.mInternalFormat = desc.mLinearColour ? GL_RGB8 : GL_SRGB8;
    desc.mFormat = GL_RGB;
  }
  desc.mType = GL_UNSIGNED_BYTE;
  desc.mPixelData = data;

  // Rows of three bytes are not 4-aligned for every width.
  GLint unpackAlignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  Texture* texture = new Texture(desc);
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
  texture->mTranslucent = alpha && AnyTranslucentPixel(data, static_cast<size_t>(width) * height);
  desc.mPixelData = nullptr;  // the image data goes with the DevIL image
  return texture;
}

}  // namespace tvk
