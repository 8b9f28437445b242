// The shell library's input managers with their filter stacks and its
// resolution record as script classes in "vlm", and the game window as
// "GameWindowSqWrapper" in "tvk", bound in that order at start-up. The
// globals "_keyboard", "_mouse" and "_window" are instances of them.
#include <Bind/Bind.h>

#include <string>

#include "Tools/GameWindowSqWrapper.h"
#include "Tools/ScriptEngine.h"
#include "vlm/Core/GameWindowSize.h"
#include "vlm/Input/KeyboardManager.h"
#include "vlm/Input/MouseManager.h"

namespace tvk {

namespace {

using vlm::GameWindowSize;
using vlm::KeyboardManager;
using vlm::MouseManager;

// "set" (index, active) switches one layer; an index outside the stack
// changes nothing.
template <class Filter>
void BindFilter(const bind::Table& space, const char* name) {
  bind::Class<Filter>(space, name).Func("set", &Filter::Set);
}

// "filter" reads as the manager's live stack (the script never owns it);
// writing it gives the manager a copy of the stack written.
template <class Manager>
bind::Class<Manager> BindManager(const bind::Table& space, const char* name) {
  using Filter = typename Manager::Filter;
  bind::Class<Manager> scriptClass(space, name);
  scriptClass.Prop(
      "filter", [](Manager& manager) { return &manager.GetFilter(); },
      [](Manager& manager, const Filter& filter) { manager.SetFilter(filter); });
  return scriptClass;
}

void BindMouseMethods(bind::Class<MouseManager>& scriptClass) {
  scriptClass.Func("position", &MouseManager::GetPositionCopy)
      .Func("clipcursor", &MouseManager::ClipCursor)
      .Func("setcursor", [](MouseManager& mouse, const std::string& resourceId) { mouse.SetCursor(resourceId.c_str()); });
}

// No script construction; values reach scripts only as copies, which live
// on the general heap, not in the maths pools.
void BindGameWindowSize(const bind::Table& space) {
  bind::Class<GameWindowSize>(space, "GameWindowSize")
      .Var("width", &GameWindowSize::Width)
      .Var("height", &GameWindowSize::Height)
      .Var("bpp", &GameWindowSize::BitsPerPixel)
      .Func("set", [](GameWindowSize& self, const GameWindowSize& other) { self = other; });
}

[[maybe_unused]] const bool sInputBound = [] {
  ScriptEngine& engine = CreateScriptEngine();
  const bind::Table space = engine.GetNamespace("vlm");
  BindFilter<KeyboardManager::Filter>(space, "KeyInputFilter");
  BindFilter<MouseManager::Filter>(space, "MouseInputFilter");
  BindManager<KeyboardManager>(space, "KeyboardManager");
  bind::Class<MouseManager> mouse = BindManager<MouseManager>(space, "MouseManager");
  BindMouseMethods(mouse);
  BindGameWindowSize(space);
  GameWindowSqWrapper::Bind(engine.GetNamespace("tvk"));
  return true;
}();

}  // namespace

}  // namespace tvk
