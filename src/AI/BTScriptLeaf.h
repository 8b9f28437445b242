#pragma once
#include <Bind/Bind.h>

#include <memory>
#include <string>

#include "AI/BTTask.h"
#include "mrl/ObjectManager.h"
#include "mrl/Types.h"

namespace tvk {

class Script;

// A leaf that does its work in root functions of one common script (the
// actions or the conditions script). Every call runs the script's top level
// first, so the function called is that file's, then calls the function by
// name with the leaf's name and id. The leaf keeps a share of its script.
class BTScriptLeaf : public BTTask {
 public:
  void SetOwner(mrl::Object* owner) override;

  const std::string& GetName() const { return mName; }
  mrl::Uint32 GetId() const { return mId; }
  void SetName(std::string name) { mName = std::move(name); }
  void SetId(mrl::Uint32 id) { mId = id; }
  const std::shared_ptr<Script>& GetScript() const { return mScript; }

  // The seconds of the current frame as the game holds them (0 without a game).
  static float FrameSeconds();
  // Runs the script's top level again, so that its definitions are the
  // current ones, and gives the root function of that name (null when
  // there is none or the machine is closed).
  static bind::Function RunAndFind(Script& script, const char* function);

 protected:
  explicit BTScriptLeaf(const char* scriptResource);
  // Copies the base, the script and the id, then names the copy after what
  // the script's "Clone" answers for the original (empty without "Clone").
  BTScriptLeaf(const BTScriptLeaf& other);

  // Calls the status function ("Run", "Test") and reads its result: an
  // integer, or a float truncated towards zero. A missing script or
  // function, or a result that is no number, gives Failure and is logged
  // once per leaf name.
  template <class... A>
  BTStatus CallForStatus(const char* function, A&&... arguments);
  // Calls a function whose result is not used; a missing one is skipped.
  template <class... A>
  void CallQuietly(const char* function, A&&... arguments);

 private:
  // Runs the script's top level; the function of that name afterwards, or a
  // null function (and a log line once per name when `required`).
  bind::Function Prepare(const char* function, bool required);
  BTStatus ReadStatus(const char* function, const bind::Object& result);
  void ReportOnce(const std::string& problem) const;

  const char* mScriptResource;
  std::shared_ptr<Script> mScript;
  mrl::Uint32 mId = 0;
  std::string mName;
};

template <class... A>
BTStatus BTScriptLeaf::CallForStatus(const char* function, A&&... arguments) {
  // The call may destroy objects (freed when the walk ends) and the leaf's
  // own tree; the script stays until the call has returned.
  const mrl::ObjectManager::EventWalkScope walk;
  const std::shared_ptr<Script> keep = mScript;
  const bind::Function call = Prepare(function, true);
  if (call.IsNull()) return Failure;
  bind::Object result;
  if (!call.Evaluate(result, mName, mId, std::forward<A>(arguments)...)) return Failure;
  return ReadStatus(function, result);
}

template <class... A>
void BTScriptLeaf::CallQuietly(const char* function, A&&... arguments) {
  const mrl::ObjectManager::EventWalkScope walk;
  const std::shared_ptr<Script> keep = mScript;
  const bind::Function call = Prepare(function, false);
  if (!call.IsNull()) call.Execute(mName, mId, std::forward<A>(arguments)...);
}

}  // namespace tvk
