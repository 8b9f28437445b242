#include "Graphics/ParticlePass.h"

namespace tvk {

ParticlePass::ParticlePass() : RenderPass("ParticlePass", 70) {}

}  // namespace tvk
