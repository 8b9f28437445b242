// The script classes "BTLibrary" (the service "_btlib") and "BTTask", by
// which the behaviour-tree scripts build trees. A refused request is a
// script error: the binding layer turns the thrown error into one.
#include <Bind/Bind.h>

#include <stdexcept>
#include <string>

#include "AI/BTLibrary.h"
#include "AI/BTTask.h"
#include "Tools/ScriptEngine.h"
#include "mrl/Services.h"

namespace tvk {

namespace {

// Tag bits run from 0 to 31; SetTagBit refuses others before the cast to unsigned, which would
// turn -1 into a huge bit.
constexpr int kTagBits = 32;

void AddChildFromScript(BTTask& parent, BTTask* child) {
  BTLibrary* library = mrl::Services::Get<BTLibrary>();
  // Thrown, so the script sees an error rather than a silent no-op.
  if (!library) throw std::logic_error("addchild: there is no behaviour-tree library");
  const std::string refusal = library->AddScriptChild(parent, child);
  // The library's refusal text becomes the script error, so the script learns why the child was
  // refused.
  if (!refusal.empty()) throw std::invalid_argument(refusal);
}

void SetTagBitFromScript(BTTask& task, int bit) {
  if (bit < 0 || bit >= kTagBits) throw std::out_of_range("SetTagBit: bit " + std::to_string(bit) + " is out of range 0 to 31");
  task.SetTagBit(static_cast<unsigned>(bit));
}

BTTask* CloneFromScript(BTTask& task) {
  BTLibrary* library = mrl::Services::Get<BTLibrary>();
  // The copy is loose in the library; without a library the script gets null.
  return library ? library->CloneTask(task) : nullptr;
}

// Runs during static initialisation; a closed engine binds nothing and leaves sBound false.
[[maybe_unused]] const bool sBound = [] {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return false;
  bind::Class<BTTask>(engine.GetNamespace("tvk"), "BTTask")
      .Func("addchild", &AddChildFromScript)
      .Func("SetTagBit", &SetTagBitFromScript)
      .Func("clonetask", &CloneFromScript);
  // Each create function returns a loose task, the library's until addtree or addchild takes it,
  // or null when it cannot be made.
  bind::Class<BTLibrary>(engine.GetNamespace("tvk"), "BTLibrary")
      .Func("createtask", [](BTLibrary& library, const std::string& name) { return library.CreateTask(name); })
      .Func("createaction",
            [](BTLibrary& library, const std::string& name, int id) {
              // The int id is cast to mrl::Uint32, so a negative id wraps to a large value.
              return library.CreateLeaf("BTAction", name, static_cast<mrl::Uint32>(id));
            })
      .Func("createcondition",
            [](BTLibrary& library, const std::string& name, int id) {
              return library.CreateLeaf("BTCondition", name, static_cast<mrl::Uint32>(id));
            })
      .Func("createsubtreelookup",
            [](BTLibrary& library, const std::string& name) { return library.CreateSubtreeLookup(name); })
      .Func("addtree", [](BTLibrary& library, const std::string& name, BTTask* task) {
        // The result is dropped: unlike addchild, a refusal or name clash here is only logged,
        // never thrown.
        library.AddScriptTree(name, task);
      });
  return true;
}();

}  // namespace

}  // namespace tvk
