#include "Graphics/FogLayer.h"

namespace tvk {

FogLayer::FogLayer() : RenderPass("FogLayer", 51) {}

}  // namespace tvk
