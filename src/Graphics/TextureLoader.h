#pragma once
// Loads image files into textures, decoded by the image decoder program
// (vlm::ImageDecoder; GraphicsManager::StartImageLibrary starts it early).
#include <string>

#include "Graphics/TextureDesc.h"

namespace tvk {

class Texture;

class TextureLoader {
 public:
  // The image converted to 8-bit RGB, or RGBA when it has alpha, and
  // uploaded as described; the description receives the image's size and
  // formats. Null, after a level-8 line "Failed to load <path>. Error:
  // <reason>", when the image does not load. The file goes through
  // vlm::ImageDecoder::Decode: its header is read first, and a format not
  // read there, a side beyond the context's largest texture, data shorter
  // than the header's size or an image beyond the memory budget is refused
  // before the image library sees the file; a decoder that crashes or takes
  // longer than its time limit fails the load, never the game.
  static Texture* Load(const std::string& path, TextureDesc& desc);
};

}  // namespace tvk
