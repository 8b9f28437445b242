#include "Graphics/ProjTexturePass.h"

namespace tvk {

ProjTexturePass::ProjTexturePass() : RenderPass("ProjTexturePass", 40) {}

}  // namespace tvk
