#include "Graphics/GammaControl.h"

namespace tvk {

GammaControl::GammaControl() : RenderPass("GammaControlPass", 120) {}

}  // namespace tvk
