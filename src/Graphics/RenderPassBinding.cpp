// The script classes of the render passes in "tvk": "RenderPass" (the
// "enabled" flag every pass has), "RenderPassManager" (the service global
// "_renderpasses"), "ScreenFlash", and the pass classes its getters hand
// out. None has a constructor: scripts only reach the manager's passes.
#include <Bind/Bind.h>

#include "Graphics/BulletTimePass.h"
#include "Graphics/FogLayer.h"
#include "Graphics/RenderPass.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/ScreenFlash.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

void BindRenderPasses() {
  bind::Table tvkTable = CreateScriptEngine().GetNamespace("tvk");
  bind::Class<RenderPass>(tvkTable, "RenderPass").Var("enabled", &RenderPass::mEnabled);
  bind::Class<BulletTimePass, RenderPass>(tvkTable, "BulletTimePass")
      .Var("enabled", &RenderPass::mEnabled)
      .Var("desaturate", &BulletTimePass::mDesaturate);
  bind::Class<FogLayer, RenderPass>(tvkTable, "FogLayer").Func("setfogtexture", &FogLayer::SetFogTexture);
  bind::Class<RenderPassManager>(tvkTable, "RenderPassManager")
      .Func("getscreenflash", &RenderPassManager::GetScreenFlash)
      .Func("getbullettimepass", &RenderPassManager::GetBulletTimePass)
      .Func("getfoglayer", &RenderPassManager::GetFogLayer)
      .Func("getrenderpass", &RenderPassManager::GetRenderPass);
  // Only the intensity: scripts switch the flash through "getrenderpass".
  bind::Class<ScreenFlash>(tvkTable, "ScreenFlash").Var("intensity", &ScreenFlash::mIntensity);
}

[[maybe_unused]] const bool sRenderPassesBound = [] {
  BindRenderPasses();
  return true;
}();

}  // namespace
}  // namespace tvk
