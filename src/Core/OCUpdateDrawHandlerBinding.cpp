// The component update-draw handler's script class; its instance is the
// global "_updatedrawhndl". Scripts switch every component update and draw
// on or off through its two flags.
#include <Bind/Bind.h>

#include "Core/OCUpdateDrawHandler.h"
#include "Tools/ScriptEngine.h"
#include "mrl/IDrawable.h"
#include "mrl/IUpdatable.h"

namespace tvk {
namespace {

void BindOCUpdateDrawHandler() {
  bind::Class<OCUpdateDrawHandler>(CreateScriptEngine().GetNamespace("tvk"), "OCUpdateDrawHandler")
      .Var("enabled", &mrl::IUpdatable::mEnabled)
      .Var("visible", &mrl::IDrawable::mVisible);
}

[[maybe_unused]] const bool sOCUpdateDrawHandlerBound = [] {
  BindOCUpdateDrawHandler();
  return true;
}();

}  // namespace
}  // namespace tvk
