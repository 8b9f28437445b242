#include "Graphics/TranslucentPass.h"

namespace tvk {

TranslucentPass::TranslucentPass() : RenderPass("TranslucentPass", 50) {}

}  // namespace tvk
