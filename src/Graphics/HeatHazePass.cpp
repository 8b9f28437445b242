#include "Graphics/HeatHazePass.h"

namespace tvk {

HeatHazePass::HeatHazePass() : RenderPass("HeatHazePass", 110) {}

}  // namespace tvk
