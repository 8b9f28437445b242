#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 120, pass name "GammaControlPass": scales the image on the
// window's frame buffer by the graphics manager's gamma.
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class GammaControl : public RenderPass {
 public:
  GammaControl();
};

}  // namespace tvk
