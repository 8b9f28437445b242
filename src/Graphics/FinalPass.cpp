#include "Graphics/FinalPass.h"

namespace tvk {

FinalPass::FinalPass() : RenderPass("FinalPass", 100) {}

}  // namespace tvk
