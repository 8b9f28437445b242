#include "Graphics/DynamicObjPass.h"

namespace tvk {

DynamicObjPass::DynamicObjPass() : RenderPass("DynamicObjPass", 22) {}

}  // namespace tvk
