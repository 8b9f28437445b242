#include "Graphics/ScreenFlash.h"

namespace tvk {

ScreenFlash::ScreenFlash() : RenderPass("ScreenFlash", 300, false) {}

}  // namespace tvk
