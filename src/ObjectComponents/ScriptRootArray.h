#pragma once
#include <Bind/Bind.h>

#include <string>
#include <vector>

#include "Tools/ScriptEngine.h"

namespace tvk::OC {

// Hands a list of values to scripts as an array in the root table, under a
// name the script chose: an identifier, or a dotted path of identifiers
// whose leading parts name tables reached from the root table ("g_out.units").
// The array is built through the machine's API, so names and numbers arrive
// exactly as they are (a name with quotes in it stays a name; NaN stays NaN)
// and nothing is ever compiled from them.
//
// A name that is not such a path, a path whose leading parts do not lead to
// a table, or a value the machine cannot take, is refused with a level-8 log
// line naming the path and the root table is left as it was.
class ScriptRootArray {
 public:
  template <class T>
  static bool Set(const std::string& path, const std::vector<T>& values);

  // Identifiers (a letter or '_', then letters, digits and '_', not a
  // reserved word of the language) joined by single dots.
  static bool IsIdentifierPath(const std::string& path);

 private:
  // Checks the path and pushes the table that receives the last part and
  // the last part's name; false (logged, nothing pushed) when that fails.
  static bool PushSlotOwner(HSQUIRRELVM vm, const std::string& path);
  // Creates or replaces the slot with the array on top of the stack.
  static bool StoreArray(HSQUIRRELVM vm, const std::string& path);
  static void ReportRefused(const std::string& path, const std::string& reason);
};

template <class T>
bool ScriptRootArray::Set(const std::string& path, const std::vector<T>& values) {
  const ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return false;
  HSQUIRRELVM vm = engine.GetVM();
  const bind::StackGuard guard(vm);
  if (!PushSlotOwner(vm, path)) return false;
  sq_newarray(vm, 0);
  for (const T& value : values) {
    std::string error;
    if (!bind::Value<T>::Push(vm, value, error)) {
      ReportRefused(path, error);
      return false;
    }
    sq_arrayappend(vm, -2);
  }
  return StoreArray(vm, path);
}

}  // namespace tvk::OC
