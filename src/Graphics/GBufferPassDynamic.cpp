#include "Graphics/GBufferPassDynamic.h"

namespace tvk {

GBufferPassDynamic::GBufferPassDynamic() : RenderPass("GBufferPassDynamic", 10) {}

}  // namespace tvk
