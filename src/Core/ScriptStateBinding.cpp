// The script class "ScriptState": what a script-run game state's script does
// with the state it is handed as first argument.
#include <Bind/Bind.h>

#include <string>

#include "Core/ScriptState.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

// An input-filter layer handed to a "reg..." or "unreg..." function: an
// integer from 0 to 3. Anything else is a script error naming the argument.
struct FilterLayerArgument {
  // Starts at zero. Only a Fetch that passed IsValidLayer writes it, so the bound functions see 0
  // to 3.
  mrl::Int32 index = 0;
};

}  // namespace
}  // namespace tvk

namespace bind {

template <>
struct IsValueClass<tvk::FilterLayerArgument> : std::true_type {};

// Accepts and Fetch apply the same two tests, an integer type and a valid layer. Accepts only
// answers; Fetch also writes an error saying which test failed.
template <>
struct Value<tvk::FilterLayerArgument> {
  using Holder = tvk::FilterLayerArgument;
  static bool Accepts(HSQUIRRELVM vm, SQInteger index) {
    SQInteger layer = -1;
    // Only OT_INTEGER passes, so a float such as 1.0 is refused rather than truncated.
    return sq_gettype(vm, index) == OT_INTEGER && SQ_SUCCEEDED(sq_getinteger(vm, index, &layer)) &&
           tvk::ScriptState::IsValidLayer(static_cast<mrl::Int32>(layer));
  }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string& error) {
    if (sq_gettype(vm, index) != OT_INTEGER) {
      error = detail::Expected("an input-filter layer (integer 0 to 3)", vm, index);
      return false;
    }
    SQInteger layer = -1;
    // The type was checked above, so the result is not tested again here.
    sq_getinteger(vm, index, &layer);
    // Example: a layer of 5 gives the error "the input-filter layer 5 is not one of 0 to 3".
    if (!tvk::ScriptState::IsValidLayer(static_cast<mrl::Int32>(layer))) {
      error = "the input-filter layer " + std::to_string(layer) + " is not one of 0 to 3";
      return false;
    }
    out.index = static_cast<mrl::Int32>(layer);
    return true;
  }
  static const Holder& Pass(const Holder& holder) { return holder; }
  static bool Push(HSQUIRRELVM vm, const tvk::FilterLayerArgument& value, std::string&) {
    // The value goes back to the script as a plain integer.
    sq_pushinteger(vm, value.index);
    return true;
  }
};

}  // namespace bind

namespace tvk {
namespace {

using Event = ScriptState::Event;

struct NamedEvent {
  const char* name;  // the part after "reg" / "unreg"
  Event event;
};

// Input events: without an argument the manager's own event, with one the
// same event of that filter layer.
const NamedEvent kInputEvents[] = {
    {"keyclick", Event::KeyClick},
    {"keyup", Event::KeyUp},
    {"mouseclick", Event::MouseClick},
    {"mouseup", Event::MouseUp},
};

// These events take no key, so their registrations use the default kOwnEvent, and each gets one
// reg and one unreg function with no argument.
const NamedEvent kPlainEvents[] = {
    {"levelbeginload", Event::LevelBeginLoad},
    {"levelload", Event::LevelLoad},
    {"levelunload", Event::LevelUnload},
    {"checkptscheduledsave", Event::CheckpointScheduledSave},
    {"checkptbeginsave", Event::CheckpointBeginSave},
    {"checkptsave", Event::CheckpointSave},
    {"checkptload", Event::CheckpointLoad},
    {"checkptbeginload", Event::CheckpointBeginLoad},
    {"windowresized", Event::WindowResized},
    {"objectdestroy", Event::ObjectDestroy},
    {"scriptedeventpause", Event::ScriptedEventPause},
    {"scriptedeventunpause", Event::ScriptedEventUnpause},
};

// Each input event gets two overloads of the same name. For example, regkeyclick() joins the
// manager's own event, and regkeyclick(2) joins the same event of filter layer 2.
void BindEventPairs(bind::Class<ScriptState>& stateClass) {
  for (const NamedEvent& input : kInputEvents) {
    const Event event = input.event;
    const std::string reg = std::string("reg") + input.name;
    const std::string unreg = std::string("unreg") + input.name;
    // Each lambda captures its own event by value, so each generated function stays tied to its
    // entry after the loop moves on.
    stateClass.Func(reg.c_str(), [event](ScriptState& state) { state.Register(event); })
        .Func(reg.c_str(), [event](ScriptState& state, FilterLayerArgument layer) { state.Register(event, layer.index); })
        .Func(unreg.c_str(), [event](ScriptState& state) { state.Unregister(event); })
        .Func(unreg.c_str(),
              [event](ScriptState& state, FilterLayerArgument layer) { state.Unregister(event, layer.index); });
  }
  for (const NamedEvent& plain : kPlainEvents) {
    const Event event = plain.event;
    stateClass.Func((std::string("reg") + plain.name).c_str(), [event](ScriptState& state) { state.Register(event); })
        .Func((std::string("unreg") + plain.name).c_str(), [event](ScriptState& state) { state.Unregister(event); });
  }
  // Script ids are unsigned but stored as Int32 keys. MessageReceivers casts them back before the
  // receiver list is looked up.
  stateClass
      .Func("regmessages",
            [](ScriptState& state, mrl::Uint32 id) { state.Register(Event::Messages, static_cast<mrl::Int32>(id)); })
      .Func("unregmessages",
            [](ScriptState& state, mrl::Uint32 id) { state.Unregister(Event::Messages, static_cast<mrl::Int32>(id)); });
}

void BindScriptState() {
  bind::Class<ScriptState> stateClass(CreateScriptEngine().GetNamespace("tvk"), "ScriptState");
  // "enabled" reads and writes only the running flag, so setting it from a script calls neither
  // Pause nor Resume.
  stateClass.Prop("enabled", &ScriptState::IsRunning, &ScriptState::SetRunning)
      .Func("getname", &ScriptState::GetScriptName)
      .Func("regupdate", [](ScriptState& state) { state.RegisterUpdate(); })
      .Func("regupdate", [](ScriptState& state, const std::string& function) { state.RegisterUpdate(function); })
      .Func("unregupdate", [](ScriptState& state) { state.UnregisterUpdate(); })
      .Func("unregupdate", [](ScriptState& state, const std::string& function) { state.UnregisterUpdate(function); })
      .Func("regdraw", &ScriptState::RegisterDraw)
      .Func("unregdraw", &ScriptState::UnregisterDraw);
  BindEventPairs(stateClass);
}

// Runs the binding once, while the program's statics initialise; the bool itself is never read.
[[maybe_unused]] const bool sScriptStateBound = [] {
  BindScriptState();
  return true;
}();

}  // namespace
}  // namespace tvk
