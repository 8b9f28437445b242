#pragma once
// The image tests write their files with the image library in their own
// process, and some call it directly there; the game's loads go to the image
// decoder program. Both are started for such a suite, and ended after it.
#include <IL/il.h>

#include "Graphics/GraphicsManager.h"
#include "ImageLibrary.h"

namespace tvk::test {

inline void StartImageLibraries() {
  GraphicsManager::StartImageLibrary();
  vlm::ImageLibrary::Start();
}

inline void ShutdownImageLibraries() {
  ilShutDown();
  GraphicsManager::ShutdownImageLibrary();
}

}  // namespace tvk::test
