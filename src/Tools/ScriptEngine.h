#pragma once
// The one script machine of the process and the namespace tables that every
// binding fills.
#include <Bind/Bind.h>
#include <Squirrel/squirrel.h>

#include <map>
#include <string>

namespace tvk {

class ScriptEngine {
 public:
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // The machine; null once the engine has been destroyed.
  HSQUIRRELVM GetVM() const { return mVM; }
  bool IsOpen() const { return mVM != nullptr; }

  // The namespace table of that name. A name not seen before gets a new,
  // empty table that is attached nowhere ("tvk::OC" stays that way); the
  // engine itself attaches "svc", "mrl", "vlm" and "tvk" to the root table.
  // An empty table once the engine has been destroyed.
  bind::Table GetNamespace(const std::string& name);
  bool HasNamespace(const std::string& name) const { return mNamespaces.count(name) != 0; }

 private:
  friend ScriptEngine& CreateScriptEngine();
  friend void DestroyScriptEngine();

  ScriptEngine() = default;
  void Open();
  void Close();
  void RegisterStandardLibraries();
  void AttachRootNamespaces();

  HSQUIRRELVM mVM = nullptr;
  std::map<std::string, bind::Table> mNamespaces;
};

// The engine, built by the first call (every binding's static initialiser
// calls this first, whichever runs first); every later call returns the
// same engine.
ScriptEngine& CreateScriptEngine();

// Empties the namespace tables, closes the machine and logs it. The engine is
// never built again in this run; after this nothing in the script tables may
// be used.
void DestroyScriptEngine();

}  // namespace tvk
