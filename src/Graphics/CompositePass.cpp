#include "Graphics/CompositePass.h"

#include "Graphics/TextureDesc.h"

namespace tvk {

CompositePass::CompositePass() : WindowTargetPass("CompositePass", 30, {"SceneTexture"}, {}) {}

void CompositePass::CreateWindowTargets() {
  CreateTexture("SceneTexture",
                TargetDesc(WindowWidth(), WindowHeight(), GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST));
}

}  // namespace tvk
