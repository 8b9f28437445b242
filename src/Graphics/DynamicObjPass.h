#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 22: lights the dynamic objects with the NPC lights, darkening
// "LightBuffer" with their shadows.
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class DynamicObjPass : public RenderPass {
 public:
  DynamicObjPass();
};

}  // namespace tvk
