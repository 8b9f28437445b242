/*
 * Implements leaves that call root functions of a common script. Each leaf holds a share of its
 * script, loaded by resource name, and each call runs the script's top level before looking the
 * function up in the root table. Copying asks the script's "Clone" for the copy's name, SetOwner
 * forwards the owner to "SetParent", and problems are logged once per leaf name and problem text.
 */
#include "AI/BTScriptLeaf.h"

#include <unordered_set>

#include "Tools/Script.h"
#include "Tools/ScriptEngine.h"
#include "Tools/ScriptManager.h"
#include "mrl/Game.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"

namespace tvk {

namespace {

std::shared_ptr<Script> LoadCommonScript(const char* resource) {
  ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
  // Null when there is no manager or the resource does not load; the leaf then reports its script
  // missing at its first required call.
  Script* script = scripts ? scripts->Load(mrl::Hash(resource)) : nullptr;
  return script ? script->Share() : nullptr;
}

}  // namespace

BTScriptLeaf::BTScriptLeaf(const char* scriptResource)
    : mScriptResource(scriptResource), mScript(LoadCommonScript(scriptResource)) {}

BTScriptLeaf::BTScriptLeaf(const BTScriptLeaf& other)
    : BTTask(other), mScriptResource(other.mScriptResource), mScript(other.mScript), mId(other.mId) {
  std::string name;
  const mrl::ObjectManager::EventWalkScope walk;
  const std::shared_ptr<Script> keep = mScript;
  // Not required, so a script without Clone logs nothing.
  const bind::Function call = Prepare("Clone", false);
  // Given the original's name and id; only a successful evaluation names the copy.
  if (!call.IsNull() && call.Evaluate(name, other.mName, other.mId)) mName = std::move(name);
}

float BTScriptLeaf::FrameSeconds() {
  const mrl::Game* game = mrl::Services::Get<mrl::Game>();
  return game ? static_cast<float>(game->GetGameTime().GetElapsedSeconds()) : 0.0f;
}

void BTScriptLeaf::SetOwner(mrl::Object* owner) {
  BTTask::SetOwner(owner);
  // The script learns the new owner through SetParent when it defines one; without it nothing is
  // logged.
  CallQuietly("SetParent", owner);
}

bind::Function BTScriptLeaf::RunAndFind(Script& script, const char* function) {
  HSQUIRRELVM vm = CreateScriptEngine().GetVM();
  if (!vm) return bind::Function();
  script.Run();
  return bind::Function(bind::Table::Root(vm), function);
}

bind::Function BTScriptLeaf::Prepare(const char* function, bool required) {
  // A share that is null and a script that did not compile both count as missing.
  if (!mScript || !mScript->IsCompiled()) {
    if (required) ReportOnce(std::string("its script ") + mScriptResource + " is missing");
    return bind::Function();
  }
  bind::Function call = RunAndFind(*mScript, function);
  if (call.IsNull() && required)
    ReportOnce(std::string("its script ") + mScriptResource + " has no function " + function);
  return call;
}

BTStatus BTScriptLeaf::ReadStatus(const char* function, const bind::Object& result) {
  const SQObjectType type = result.GetType();
  int status = Failure;
  // Any other type, or a failed cast, falls to the report; a float 1.7 reads as 1.
  if ((type == OT_INTEGER || type == OT_FLOAT) && result.Cast(status)) return static_cast<BTStatus>(status);
  ReportOnce(std::string("its function ") + function + " returned no number");
  return Failure;
}

// Keyed by leaf name, so a broken leaf ticked every frame logs once.
void BTScriptLeaf::ReportOnce(const std::string& problem) const {
  // One set for all leaves for the life of the program, so a problem is logged once even across
  // copies.
  static std::unordered_set<std::string> reported;
  // Name and problem are joined with a newline, so two leaves of one name share their entries.
  if (!reported.insert(mName + '\n' + problem).second) return;
  MRL_LOG(mrl::LOG_ERROR) << "Behaviour-tree leaf \"" << mName << "\" fails: " << problem << ".";
}

}  // namespace tvk
