/*
 * Turns an image file into a new texture. The decoder limits the image to the context's largest
 * side, and the caller's description receives its size, formats and pixels. The texture is then
 * created with tightly packed rows, and the description's pixel pointer is cleared before
 * returning.
 */
#include "Graphics/TextureLoader.h"

#include <algorithm>

#include "Graphics/Texture.h"
#include "mrl/LogManager.h"
#include "vlm/util/ImageDecoder.h"

namespace tvk {

namespace {

void LogLoadError(const std::string& path, const std::string& reason) {
  MRL_LOG(mrl::LOG_ERROR) << "Failed to load " << path << ". Error: " << reason;
}

}  // namespace

Texture* TextureLoader::Load(const std::string& path, TextureDesc& desc) {
  GLint maxSide = 0;
  // A negative query result is clamped to 0 before the cast to unsigned.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  vlm::DecodedImage image;
  std::string reason;
  if (!vlm::ImageDecoder::Decode(path, static_cast<mrl::Uint32>(std::max(maxSide, 0)), vlm::ImageOrigin::LowerLeft,
                                 image, reason)) {
    LogLoadError(path, reason);
    return nullptr;
  }
  const bool alpha = image.BytesPerPixel() == 4;
  desc.mWidth = image.Width();
  desc.mHeight = image.Height();
  if (alpha) {
    // Clearing mLinearColour picks the sRGB formats, which GL converts to linear when sampling.
    desc.mInternalFormat = desc.mLinearColour ? GL_RGBA8 : GL_SRGB_ALPHA;
    desc.mFormat = GL_RGBA;
  } else {
    desc.mInternalFormat = desc.mLinearColour ? GL_RGB8 : GL_SRGB8;
    desc.mFormat = GL_RGB;
  }
  desc.mType = GL_UNSIGNED_BYTE;
  desc.mPixelData = image.Pixels();

  // Rows of three bytes are not 4-aligned for every width.
  GLint unpackAlignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
  // Example: an RGB row 5 pixels wide is 15 bytes, not a multiple of 4, so alignment 1 reads it as
  // packed. The old value is restored right after the upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  Texture* texture = new Texture(desc);
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
  texture->mTranslucent = image.Translucent();
  // The decoded image is destroyed on return, so the pointer must not stay in the caller's
  // description.
  desc.mPixelData = nullptr;  // the pixels go with the decoded image
  return texture;
}

}  // namespace tvk
