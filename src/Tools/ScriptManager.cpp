/*
 * Keeps loaded scripts in one map keyed by the 32-bit value of their Hash, with a vector that
 * records the load order for ReloadAll; Keep and Erase are the only places that change either, so
 * both always hold the same keys. Load and LoadFile return a kept script before compiling
 * anything, and a failed compile is never kept. Initialise fills the script globals by running
 * generated text through RunString. A static initialiser binds the script-side classes when the
 * program starts.
 */
#include "Tools/ScriptManager.h"

#include <Bind/Bind.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "AI/BTLibrary.h"
#include "AI/FormationManager.h"
#include "AI/SenseManager.h"
#include "Core/CheckpointSystem.h"
#include "Tools/GameStateManagerSqWrapper.h"
#include "Core/LatchingSystem.h"
#include "Core/LevelManager.h"
#include "Core/OCUpdateDrawHandler.h"
#include "Core/PauseSystem.h"
#include "Core/ProjectGame.h"
#include "Core/ScriptedEventSystem.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "Physics/PhysicsManager.h"
#include "Sound/SoundManager.h"
#include "Tools/MessageManager.h"
#include "Tools/ObjectManagerSqWrapper.h"
#include "Tools/Script.h"
#include "Tools/ScriptBindings.h"
#include "Tools/ScriptEngine.h"
#include "UI/FontManager.h"
#include "UI/UIManager.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Input/InputFilter.h"
#include "vlm/Input/KeyboardManager.h"
#include "vlm/Input/MouseManager.h"

namespace tvk {

const char* const ScriptManager::sClassScriptFolder = "scripts/classes";

namespace {

// CreateScriptEngine builds the engine on its first call, so this check also opens it; it turns
// false only after DestroyScriptEngine.
bool EngineIsOpen() { return CreateScriptEngine().IsOpen(); }

// Only ids made of identifier characters are turned into script text; any
// other character could change what the generated statement does.
bool HasOnlyIdentifierCharacters(const std::string& id) {
  // The character is taken as unsigned char because isalnum is undefined for negative values. For
  // example, "Level_01" passes, while "a.b" and "" fail.
  return !id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

void BindScriptClasses() {
  const bind::Table space = CreateScriptEngine().GetNamespace("tvk");
  bind::Class<Script>(space, "tvkScript").Func("run", &Script::Run);
  bind::Class<ScriptManager>(space, "ScriptManager")
      .Func("load", [](ScriptManager& scripts, const std::string& id) { return scripts.Load(mrl::Hash(id)); })
      .Func("reload", &ScriptManager::ReloadAll)
      .Func("unload", [](ScriptManager& scripts, const std::string& id) { scripts.Unload(mrl::Hash(id)); });
}

// Binding at static initialisation means tvkScript and ScriptManager exist in "tvk" before any
// script is loaded.
[[maybe_unused]] const bool sScriptClassesBound = [] {
  BindScriptClasses();
  return true;
}();

}  // namespace

ScriptManager::ScriptManager(mrl::Game& game) : mrl::GameComponent(game) {}

// Shutdown only clears the containers, so running it again after an explicit Shutdown does
// nothing.
ScriptManager::~ScriptManager() { Shutdown(); }

// The class scripts run before BindConstants, so their top-level code cannot read g_phys, g_IF or
// g_pause yet.
void ScriptManager::Initialise() {
  BindServices();
  BindResources();
  LoadClassScripts();
  BindConstants();
}

void ScriptManager::Shutdown() {
  // Scripts nobody else holds die here; their instances refuse further use.
  mScripts.clear();
  mLoadOrder.clear();
}

Script* ScriptManager::Load(const mrl::Hash& resourceId) {
  // An empty id is refused without asking the file system.
  const mrl::FileInfo* file = resourceId.IsEmpty() ? nullptr : mrl::FileSystem::Instance()[resourceId];
  if (file == nullptr) {
    MRL_LOG(mrl::LOG_ERROR) << "Invalid script resource ID " << resourceId.GetText() << ".";
    return nullptr;
  }
  // The kept script is returned before the file check, so it comes back even if its file has since
  // vanished.
  if (auto found = mScripts.find(resourceId.GetValue()); found != mScripts.end()) {
    return found->second.get();
  }
  if (!file->Exists()) {
    MRL_LOG(mrl::LOG_ERROR) << "Script file not found: " << file->GetPath();
    return nullptr;
  }
  auto script = std::make_shared<Script>(resourceId);
  // A failed compile drops the only share here, so the script is deleted and the next Load of that
  // id compiles again.
  if (!script->Load(file->GetPath())) {
    return nullptr;
  }
  MRL_LOG(mrl::LOG_NONE) << resourceId.GetText() << "(" << file->GetPath() << ") "
                         << " script loaded.";
  return Keep(std::move(script));
}

Script* ScriptManager::LoadFile(const mrl::FileInfo& file) {
  if (!file.Exists()) {
    MRL_LOG(mrl::LOG_ERROR) << "Script file does not exist.";
    return nullptr;
  }
  // Resource ids and path hashes share one map, so Get or Unload with mrl::Hash(path) reach a
  // script loaded this way.
  const mrl::Hash id(file.GetPath());
  if (auto found = mScripts.find(id.GetValue()); found != mScripts.end()) {
    return found->second.get();
  }
  auto script = std::make_shared<Script>(id);
  if (!script->Load(file.GetPath())) {
    return nullptr;
  }
  MRL_LOG(mrl::LOG_NONE) << file.GetPath() << " script loaded.";
  return Keep(std::move(script));
}

Script* ScriptManager::Get(const mrl::Hash& resourceId) const {
  if (auto found = mScripts.find(resourceId.GetValue()); found != mScripts.end()) {
    return found->second.get();
  }
  MRL_LOG(mrl::LOG_WARNING) << resourceId.GetText() << " script not loaded.";
  return nullptr;
}

void ScriptManager::RunString(const std::string& text) const {
  if (!EngineIsOpen()) {
    return;
  }
  bind::Script compiled(CreateScriptEngine().GetVM());
  // The empty source name makes the compile error handler report "inline".
  if (compiled.CompileString(text, "")) {
    // Objects the text destroys are freed only when the run ends.
    const mrl::ObjectManager::EventWalkScope walk;
    compiled.Run();
  }
}

void ScriptManager::Unload(const mrl::Hash& resourceId) {
  if (mScripts.count(resourceId.GetValue()) == 0) {
    MRL_LOG(mrl::LOG_WARNING) << resourceId.GetText() << " script not loaded.";
    return;
  }
  Erase(resourceId.GetValue());
  MRL_LOG(mrl::LOG_NONE) << resourceId.GetText() << " script unloaded.";
}

void ScriptManager::Unload(Script* script) {
  // Compared by pointer: a script unloaded before and still held by someone
  // must not take a newer script of the same id with it.
  const auto found = script == nullptr ? mScripts.end() : mScripts.find(script->GetId().GetValue());
  if (found == mScripts.end() || found->second.get() != script) {
    MRL_LOG(mrl::LOG_WARNING) << "Invalid script pointer.";
    return;
  }
  // The log comes before Erase because Erase may delete the script when the manager holds the last
  // share.
  const mrl::Hash id = script->GetId();
  MRL_LOG(mrl::LOG_NONE) << id.GetText() << " script unloaded.";
  Erase(id.GetValue());
}

void ScriptManager::ReloadAll() {
  MRL_LOG(mrl::LOG_NONE) << "Reloading scripts.";
  // Every key in mLoadOrder is in mScripts, so operator[] never inserts here. A failed Reload
  // leaves the script kept but without code.
  for (uint32_t key : mLoadOrder) {
    mScripts[key]->Reload();
  }
  MRL_LOG(mrl::LOG_NONE) << "Scripts reloaded.";
}

Script* ScriptManager::Keep(std::shared_ptr<Script> script) {
  // Keep is only reached after a lookup missed, so a key is never listed twice. For example,
  // loading X then Y gives mLoadOrder [X, Y].
  const uint32_t key = script->GetId().GetValue();
  mLoadOrder.push_back(key);
  return (mScripts[key] = std::move(script)).get();
}

void ScriptManager::Erase(uint32_t key) {
  // Erased before the share is dropped: a script's destruction never finds
  // itself still listed.
  std::shared_ptr<Script> released = std::move(mScripts.find(key)->second);
  // The key must be present: both the map's find and the vector's find are used without a check.
  mScripts.erase(key);
  mLoadOrder.erase(std::find(mLoadOrder.begin(), mLoadOrder.end(), key));
}

void ScriptManager::BindServices() {
  if (!EngineIsOpen()) {
    return;
  }
  BindServiceToScript("_game", dynamic_cast<ProjectGame*>(GetGamePointer()));
  BindServiceToScript("_objects", &ObjectManagerSqWrapper::Instance());
  BindServiceToScript("_levels", mrl::Services::Get<LevelManager>());
  BindServiceToScript("_checkpoints", mrl::Services::Get<CheckpointSystem>());
  BindServiceToScript("_mouse", mrl::Services::Get<vlm::MouseManager>());
  BindServiceToScript("_keyboard", mrl::Services::Get<vlm::KeyboardManager>());
  BindServiceToScript("_messages", mrl::Services::Get<MessageManager>());
  BindServiceToScript("_states", &GameStateManagerSqWrapper::Instance());
  BindServiceToScript("_ui", mrl::Services::Get<UIManager>());
  // Hands scripts this manager, through which they reach the load, reload and unload functions
  // bound in BindScriptClasses.
  BindServiceToScript("_scripts", this);
  BindServiceToScript("_graphics", mrl::Services::Get<GraphicsManager>());
  BindServiceToScript("_sounds", mrl::Services::Get<SoundManager>());
  BindServiceToScript("_scene", mrl::Services::Get<SceneManager>());
  BindServiceToScript("_latching", mrl::Services::Get<LatchingSystem>());
  BindServiceToScript("_renderpasses", mrl::Services::Get<RenderPassManager>());
  BindServiceToScript("_physics", mrl::Services::Get<PhysicsManager>());
  BindServiceToScript("_updatedrawhndl", mrl::Services::Get<OCUpdateDrawHandler>());
  BindServiceToScript("_scene", mrl::Services::Get<SceneManager>());
  BindServiceToScript("_sensemanager", mrl::Services::Get<SenseManager>());
  BindServiceToScript("_window", mrl::Services::Get<vlm::GameWindow>());
  BindServiceToScript("_formations", mrl::Services::Get<FormationManager>());
  BindServiceToScript("_btlib", mrl::Services::Get<BTLibrary>());
  BindServiceToScript("_sevents", mrl::Services::Get<ScriptedEventSystem>());
  BindServiceToScript("_fonts", mrl::Services::Get<FontManager>());
  BindServiceToScript("_pause", mrl::Services::Get<PauseSystem>());
}

void ScriptManager::BindResources() const {
  // Creates the table that the statements below add to; every statement is compiled and run on its
  // own.
  RunString("_resources <- {};");
  for (const mrl::FileSystem::Resource& resource : mrl::FileSystem::Instance()) {
    const std::string& id = resource.id.GetText();
    if (!HasOnlyIdentifierCharacters(id)) {
      MRL_LOG(mrl::LOG_ERROR) << "Resource id \"" << id << "\" is no script identifier; _resources leaves it out.";
      continue;
    }
    // An id that is still no identifier (a leading digit, a keyword) fails
    // to compile, is logged and gets no slot.
    RunString("_resources." + id + " <- \"" + id + "\";\n");
  }
}

void ScriptManager::LoadClassScripts() const {
  if (!EngineIsOpen()) {
    return;
  }
  for (const std::string& name : mrl::FileSystem::Instance().GetFileListing(sClassScriptFolder, false)) {
    // Run once and released: class scripts are not kept or reloaded.
    const mrl::FileInfo file(sClassScriptFolder, name);
    // A script made on the stack holds no share (Share is null), and it releases its code at the
    // end of each loop pass.
    Script classScript{mrl::Hash(file.GetPath())};
    if (classScript.Load(file.GetPath())) {
      classScript.Run();
    }
  }
}

void ScriptManager::BindConstants() const {
  std::ostringstream physics;
  physics << "g_phys <- {};\ng_phys.BitTypes <- [";
  // The array follows the order of DefaultCollisionBitNames, so an index is the bit's position.
  // For example, the names A and B give `g_phys.BitTypes <- ["A","B"];`, the comma coming before
  // every name but the first.
  for (size_t bit = 0; bit < DefaultCollisionBitNames.size(); ++bit) {
    physics << (bit == 0 ? "" : ",") << '"' << DefaultCollisionBitNames[bit] << '"';
  }
  physics << "];\n";
  RunString(physics.str());

  std::ostringstream filters;
  // The constants are written as plain numbers, so scripts compare them directly with the filter
  // values.
  filters << "g_IF <- {};\n"
          << "g_IF.FILTER_GAME <- " << vlm::FILTER_GAME << ";\n"
          << "g_IF.FILTER_UI <- " << vlm::FILTER_UI << ";\n"
          << "g_IF.FILTER_CUTSCENE <- " << vlm::FILTER_CUTSCENE << ";\n"
          << "g_IF.FILTER_LOADING <- " << vlm::FILTER_LOADING << ";\n";
  RunString(filters.str());

  std::ostringstream pause;
  pause << "g_pause <- {};\n";
  const std::pair<const char*, unsigned int> bits[] = {
      {"OBJECTS", PauseSystem::OBJECTS},
      {"PHYSICS", PauseSystem::PHYSICS},
      {"ANIMATIONS", PauseSystem::ANIMATIONS},
      {"MESSAGES", PauseSystem::MESSAGES},
      {"SCRIPTED_EVENTS", PauseSystem::SCRIPTED_EVENTS},
      {"ALL_SYSTEMS", PauseSystem::ALL_SYSTEMS},
      {"ALL_EXCEPT_ANIM", PauseSystem::ALL_EXCEPT_ANIM},
      {"ALL_EXCEPT_STATES", PauseSystem::ALL_EXCEPT_STATES},
  };
  // Each pair becomes one slot, such as `g_pause.OBJECTS <- <value>;`. The three tables are run
  // separately, so a failed compile of one leaves the others in place.
  for (const auto& [name, value] : bits) {
    pause << "g_pause." << name << " <- " << value << ";\n";
  }
  RunString(pause.str());
}

}  // namespace tvk
