// The script class "Texture" in "tvk": scripts hold textures only as values
// that bound methods of other classes return and take.
#include <Bind/Bind.h>

#include "Graphics/Texture.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

[[maybe_unused]] const bool sTextureBound = [] {
  bind::Class<Texture>(CreateScriptEngine().GetNamespace("tvk"), "Texture");
  return true;
}();

}  // namespace
}  // namespace tvk
