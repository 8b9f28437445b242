#include "Graphics/Lava.h"

namespace tvk {

Lava::Lava() : RenderPass("Lava", 2) {}

}  // namespace tvk
