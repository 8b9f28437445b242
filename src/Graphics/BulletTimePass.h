#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 101, created disabled: while a script enables it, composes the
// frame again with a desaturated bullet-time look. Script class
// "BulletTimePass".
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class BulletTimePass : public RenderPass {
 public:
  BulletTimePass();
};

}  // namespace tvk
