// The font manager's script class "Font" (instance: the global "_fonts"):
// scripts load fonts by resource name and size.
#include <Bind/Bind.h>

#include "Tools/ScriptEngine.h"
#include "UI/FontManager.h"

namespace tvk {
namespace {

void BindFontManager() {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return;
  bind::Class<FontManager>(engine.GetNamespace("tvk"), "Font").Func("add", &FontManager::AddFont);
}

[[maybe_unused]] const bool sFontManagerBound = [] {
  BindFontManager();
  return true;
}();

}  // namespace
}  // namespace tvk
