#include "Graphics/BulletTimePass.h"

namespace tvk {

BulletTimePass::BulletTimePass() : RenderPass("BulletTimePass", 101, false) {}

}  // namespace tvk
