#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "mrl/FileInfo.h"
#include "mrl/GameComponent.h"
#include "mrl/Hash.h"

namespace tvk {

class Script;

// Owns every script kept loaded, keyed by resource id or by path (one map
// for both), and runs one-off script text. Initialising it makes the script
// interface complete: the service globals, "_resources", the class scripts
// of "scripts/classes" and the constant tables "g_phys", "g_IF", "g_pause".
// Scripts can be loaded and run before that (the game's first start-up
// script is), they just do not see those globals yet.
class ScriptManager : public mrl::GameComponent {
 public:
  explicit ScriptManager(mrl::Game& game);
  ~ScriptManager() override;

  void Initialise() override;
  // Deletes every kept script.
  void Shutdown() override;

  // The script of a resource id, compiled on the first request; null (and
  // logged) for an empty or unknown id, a missing file or a failed compile.
  Script* Load(const mrl::Hash& resourceId);
  // The script of a file, kept under the Hash of its path.
  Script* LoadFile(const mrl::FileInfo& file);
  // The kept script of that id; null, with a warning, when it is not loaded.
  Script* Get(const mrl::Hash& resourceId) const;
  // Compiles the text (errors name "inline" as source) and runs it once
  // with the root table as `this`; nothing is kept.
  void RunString(const std::string& text) const;
  // Give up a kept script; what is not kept is reported and left alone. The
  // script is deleted at once unless someone still holds a share of it
  // (Script::Share), in which case it lives on, unlisted, until released.
  void Unload(const mrl::Hash& resourceId);
  void Unload(Script* script);
  // Recompiles every kept script in load order. Only code changes: nothing
  // runs and the tables scripts filled keep their contents.
  void ReloadAll();

  // The steps of Initialise, in its order.
  void BindServices();
  void BindResources() const;
  void LoadClassScripts() const;
  void BindConstants() const;

  size_t GetScriptCount() const { return mScripts.size(); }

  static const char* const sClassScriptFolder;  // "scripts/classes"

 private:
  Script* Keep(std::shared_ptr<Script> script);
  void Erase(uint32_t key);

  std::unordered_map<uint32_t, std::shared_ptr<Script>> mScripts;
  std::vector<uint32_t> mLoadOrder;
};

}  // namespace tvk
