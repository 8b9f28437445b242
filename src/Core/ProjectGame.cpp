#include "Core/ProjectGame.h"

#include <new>
#include <string>
#include <vector>

#include "AI/BTLibrary.h"
#include "AI/FormationManager.h"
#include "AI/PathManager.h"
#include "AI/SenseManager.h"
#include "Core/CacheManager.h"
#include "Core/CheckpointSystem.h"
#include "Core/LatchingSystem.h"
#include "Core/LevelManager.h"
#include "Core/MiniDumper.h"
#include "Core/OCUpdateDrawHandler.h"
#include "Core/PauseSystem.h"
#include "Core/ScriptedEventSystem.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/LuminanceReader.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "ParticleEffects/ParticleEffectsManager.h"
#include "Physics/PhysicsManager.h"
#include "Sound/SoundManager.h"
#include "Tools/MessageManager.h"
#include "Tools/Script.h"
#include "Tools/ScriptEngine.h"
#include "Tools/ScriptManager.h"
#include "UI/FontManager.h"
#include "UI/UIManager.h"
#include "mrl/AtomicFileWriter.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "mrl/TypeName.h"
#include "vlm/Core/Platform/MessageBox.h"
#include "vlm/Core/XMLResourceLoader.h"
#include "vlm/Input/InputFilter.h"

namespace tvk {

const char* const ProjectGame::sGameName = "Tavik";

ProjectGame::ProjectGame() : vlm::Game(sGameName) {
  vlm::GameWindow::sSettingsFile = mrl::FileInfo(UserFolder.GetPath() + "window.cfg");
  vlm::GameWindow::sMinimumResolutionX = 1024;
  vlm::GameWindow::sMinimumResolutionY = 768;

  // A folder that cannot be made is logged by the file system, and the
  // player is told what the session will not keep; the game runs on without
  // it. No write below the per-user folder follows a link.
  const mrl::FileSystem& files = mrl::FileSystem::Instance();
  files.SetUserFolder(UserFolder.GetPath());
  files.PrivateFolderCreate(UserFolder.GetPath());
  if (!TakeUserFolder()) return;
  files.PrivateFolderCreate(CrashDumpFolder.GetPath());
  files.PrivateFolderCreate(CheckpointFolder.GetPath());
  // Only the lock's holder knows that no other game writes there: on a
  // folder shared with another machine, whose processes this one cannot
  // see, a temporary file that looks stale may be one being written.
  if (mUserFolderLock.IsHeld()) RemoveStaleTemporaries();
  TellWhatWillNotBeKept();

  vlm::XMLResourceLoader::LoadFromDefinitionFile("resources_def.xml");

  // The order of creation is the order of initialisation, and the order of
  // the update and draw passes among equal orders.
  CreateService<LevelManager>();
  CreateService<GraphicsManager>();
  CreateService<RenderPassManager>();
  CreateService<CacheManager>();
  CreateService<SceneManager>();
  CreateService<FontManager>();
  CreateService<UIManager>();
  CreateService<LuminanceReader>();
  CreateService<PhysicsManager>();
  CreateService<ScriptManager>();
  CreateService<ScriptedEventSystem>();
  CreateService<ParticleEffectsManager>();
  CreateService<SoundManager>();
  CreateService<MessageManager>();
  CreateService<OCUpdateDrawHandler>();
  CreateService<CheckpointSystem>();
  CreateService<PathManager>();
  CreateService<LatchingSystem>();
  CreateService<SenseManager>();
  CreateService<FormationManager>();
  CreateService<BTLibrary>();

  if (PauseSystem* pauseSystem = new (std::nothrow) PauseSystem()) mrl::Services::Add<PauseSystem>(pauseSystem);

  // Bodies stay still until a level has loaded and unpauses physics.
  if (PhysicsManager* physics = mrl::Services::Get<PhysicsManager>()) physics->mEnabled = false;
}

ProjectGame::~ProjectGame() {
  // Not the reverse of creation: the sense and formation managers go last.
  DestroyPauseSystem();
  DestroyService<BTLibrary>();
  DestroyService<PathManager>();
  DestroyService<LatchingSystem>();
  DestroyService<CheckpointSystem>();
  DestroyService<OCUpdateDrawHandler>();
  DestroyService<MessageManager>();
  DestroyService<SoundManager>();
  DestroyService<ParticleEffectsManager>();
  DestroyService<ScriptedEventSystem>();
  DestroyService<ScriptManager>();
  DestroyService<PhysicsManager>();
  DestroyService<LuminanceReader>();
  DestroyService<UIManager>();
  DestroyService<FontManager>();
  DestroyService<SceneManager>();
  DestroyService<CacheManager>();
  DestroyService<RenderPassManager>();
  DestroyService<GraphicsManager>();
  DestroyService<LevelManager>();
  DestroyService<SenseManager>();
  DestroyService<FormationManager>();
}

int ProjectGame::Play() {
  if (mUserFolderInUse) return sFolderInUseStatus;
  Run();
  return 0;
}

bool ProjectGame::TakeUserFolder() {
  switch (mUserFolderLock.Take(UserFolder.GetPath())) {
    case mrl::FolderLock::Result::Taken: return true;
    case mrl::FolderLock::Result::Failed:
      // Nothing can be written there either; each write will say so.
      MRL_LOG(mrl::LOG_WARNING) << mUserFolderLock.GetError() << "; a second game on the folder would go unnoticed.";
      return true;
    case mrl::FolderLock::Result::InUse: break;
  }
  mUserFolderInUse = true;
  TellPlayer({"Another game is running on the per-user folder " + UserFolder.GetPath() + ":",
              "this one ends without writing there."},
             true);
  return false;
}

namespace {

// "a", "a and b", "a, b and c".
std::string JoinedList(const std::vector<std::string>& items) {
  std::string text;
  for (size_t index = 0; index < items.size(); ++index) {
    if (index > 0) text += index + 1 == items.size() ? " and " : ", ";
    text += items[index];
  }
  return text;
}

std::string Joined(const std::vector<std::string>& lines, const char* separator) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : separator) + line;
  return text;
}

}  // namespace

void ProjectGame::TellWhatWillNotBeKept() {
  struct KeptFiles {
    const char* what;
    const char* folderName;
    const mrl::FileInfo& folder;
  };
  const KeptFiles kept[] = {
      {"settings", "the per-user folder", UserFolder},
      {"checkpoints", "the folder", CheckpointFolder},
      {"crash dumps", "the folder", CrashDumpFolder},
  };
  std::vector<std::string> lost, why;
  std::string userFolderReason;
  for (const KeptFiles& files : kept) {
    // Made as the start makes it, so that a folder that could not be made
    // gives the reason it could not.
    const std::string reason = mrl::AtomicFileWriter::CheckFolder(files.folder.GetPath(), 0700);
    if (&files.folder == &UserFolder) userFolderReason = reason;
    if (reason.empty()) continue;
    lost.push_back(files.what);
    // A subfolder that fails as the per-user folder does fails through it.
    if (&files.folder != &UserFolder && reason == userFolderReason) continue;
    if (!why.empty()) why.back() += ";";
    why.push_back(std::string(files.folderName) + " " + files.folder.GetPath() + " cannot be written");
    why.push_back("(" + reason + ")");
  }
  if (lost.empty()) return;
  why.back() += ".";
  why.insert(why.begin(), "This session's " + JoinedList(lost) + " will not be kept:");
  TellPlayer(why, false);
}

void ProjectGame::TellPlayer(const std::vector<std::string>& lines, bool isError) {
  const std::string text = Joined(lines, " ");
  MRL_LOG(isError ? mrl::LOG_ERROR : mrl::LOG_WARNING) << text;
  // Where no box can be shown, the box would only log the same text again.
  // The box shows each line apart: it does not wrap a line wider than the
  // screen, and a folder's path may make one.
  if (vlm::platform::CanShowDialogs())
    vlm::platform::ShowMessageBox(sGameName, Joined(lines, "\n"), vlm::platform::MessageBoxButtons::Ok,
                                  isError ? vlm::platform::MessageBoxIcon::Error : vlm::platform::MessageBoxIcon::Warning,
                                  vlm::platform::MessageBoxAnswer::Ok);
}

void ProjectGame::RemoveStaleTemporaries() {
  const size_t removed = mrl::AtomicFileWriter::RemoveStaleTemporaries(UserFolder.GetPath());
  if (removed > 0)
    MRL_LOG(mrl::LOG_INFO) << "Removed " << removed << " temporary files of interrupted writes from "
                           << UserFolder.GetPath() << ".";
}

void ProjectGame::Initialise() {
  // A game refused the per-user folder has no services to start.
  if (mUserFolderInUse) {
    Exit();
    return;
  }
  GetKeyboardManager().GetFilter().Resize(vlm::kFilterLayerCount);
  GetMouseManager().GetFilter().Resize(vlm::kFilterLayerCount);
  GetWindow().SetTitle(sGameName);

  RunStartupScript("SCT_Constants");
  // Initialises the window first, so it exists before the graphics manager.
  vlm::Game::Initialise();
  RunStartupScript("SCT_Init");

  GetWindow().OnClose.Add<ProjectGame, &ProjectGame::OnWindowClose>(this);
  GetKeyboardManager().OnKeyClick.Add<ProjectGame, &ProjectGame::OnKeyClick>(this);

  if (LevelManager* levels = mrl::Services::Get<LevelManager>()) levels->CreateDefaultCamera();

  // Without a window nothing could ever close the game.
  if (!GetWindow().GetGameWindowHandle()) {
    MRL_LOG(mrl::LOG_ERROR) << "The game window did not open; the game ends.";
    Exit();
  }
}

void ProjectGame::Shutdown() {
  GetKeyboardManager().OnKeyClick.Remove<ProjectGame, &ProjectGame::OnKeyClick>(this);
  GetWindow().OnClose.Remove<ProjectGame, &ProjectGame::OnWindowClose>(this);
  vlm::Game::Shutdown();
  // Components may still call scripts while they shut down; the services
  // are deleted only after the engine is gone.
  DestroyScriptEngine();
}

void ProjectGame::OnKeyClick(vlm::Key::Code code, mrl::Uint16 modifiers) {
  if (code != vlm::Key::R || !(modifiers & vlm::MODIFIER_CTRL)) return;
  if (GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>()) graphics->mShowFPS = !graphics->mShowFPS;
}

void ProjectGame::OnWindowClose() { Exit(); }

void ProjectGame::RunStartupScript(const char* resourceId) {
  ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
  if (!scripts) return;
  if (Script* script = scripts->Load(mrl::Hash(resourceId))) {
    script->Run();
    scripts->Unload(mrl::Hash(resourceId));
  }
}

template <typename T>
void ProjectGame::CreateService() {
  // A service that cannot be allocated is left out; every lookup of it then
  // finds nothing.
  T* service = new (std::nothrow) T(*this);
  if (!service) return;
  GetComponents().Add(service, false);
  mrl::Services::Add<T>(service);
}

template <typename T>
void ProjectGame::DestroyService() {
  T* service = mrl::Services::Get<T>();
  if (!service) return;
  GetComponents().Remove(service);
  mrl::Services::Remove<T>();
  delete service;
  MRL_LOG(mrl::LOG_NONE) << "Service " << mrl::TypeName<T>() << " removed.";
}

void ProjectGame::DestroyPauseSystem() {
  PauseSystem* pauseSystem = mrl::Services::Get<PauseSystem>();
  if (!pauseSystem) return;
  delete pauseSystem;
  mrl::Services::Remove<PauseSystem>();
  MRL_LOG(mrl::LOG_NONE) << "Service " << mrl::TypeName<PauseSystem>() << " removed.";
}

}  // namespace tvk
