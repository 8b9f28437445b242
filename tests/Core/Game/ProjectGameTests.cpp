/*
 * Tests what building, running and destroying tvk::ProjectGame does to the global mrl::Services
 * registry, the component collection, the window and the per-user folder. The construction tests
 * check each service against an expectation table built from its type. The folder test holds the
 * folder with a game in a forked child and checks that a second game is refused. The destruction
 * test watches the log for removal lines. The running tests need a display, feed synthetic keys
 * and close requests, and use FrameLimit to stop a loop that would not end on its own.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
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
#include "Core/ProjectGame.h"
#include "Core/ScriptedEventSystem.h"
#include "../../Tools/ScriptTestSupport.h"
#include "GameTestSupport.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/LuminanceReader.h"
#include "Graphics/RenderPassManager.h"
#include "Graphics/SceneManager.h"
#include "ParticleEffects/ParticleEffectsManager.h"
#include "Physics/PhysicsManager.h"
#include "Sound/SoundManager.h"
#include "Tools/MessageManager.h"
#include "Tools/ScriptEngine.h"
#include "Tools/ScriptManager.h"
#include "UI/FontManager.h"
#include "UI/UIManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "mrl/TypeName.h"
#include "vlm/Core/Platform/SyntheticInput.h"

namespace {

using gametest::LogCapture;

// What a service must be when the game has just been built.
struct ServiceExpectation {
  // The type's name from mrl::TypeName; the test hashes it to find the registry entry, so it must
  // be the bare class name.
  std::string name;
  // A function pointer, so that expectations for different service types fit in one vector.
  const mrl::GameComponent* (*lookup)();
  bool drawable;
  int drawOrder;  // for drawables
  bool enabled;
  bool visible;  // for drawables
};

// Upcasts the typed service pointer so that every Lookup<T> has the same function type.
template <typename T>
const mrl::GameComponent* Lookup() {
  return mrl::Services::Get<T>();
}

// The drawOrder and visible values are never compared, because the test reads them only when
// drawable is true.
template <typename T>
ServiceExpectation Updatable(bool enabled = true) {
  return {std::string(mrl::TypeName<T>()), &Lookup<T>, false, 0, enabled, false};
}

template <typename T>
ServiceExpectation Drawable(int drawOrder, bool enabled = true, bool visible = true) {
  return {std::string(mrl::TypeName<T>()), &Lookup<T>, true, drawOrder, enabled, visible};
}

// The services in the order the game creates, adds and registers them.
std::vector<ServiceExpectation> ServicesInCreationOrder() {
  // The position in this list sets the expected slot: entry i must sit at components[3 + i], after
  // the window, keyboard and mouse managers.
  return {
      Drawable<tvk::LevelManager>(INT_MIN, true, false),
      Drawable<tvk::GraphicsManager>(0x7ffffff7),
      Drawable<tvk::RenderPassManager>(0x7ffffff9),
      Updatable<tvk::CacheManager>(),
      Drawable<tvk::SceneManager>(0x7ffffff8),
      Updatable<tvk::FontManager>(false),
      Drawable<tvk::UIManager>(0x7ffffffc),
      Updatable<tvk::LuminanceReader>(),
      Updatable<tvk::PhysicsManager>(false),
      Updatable<tvk::ScriptManager>(),
      Updatable<tvk::ScriptedEventSystem>(),
      Updatable<tvk::ParticleEffectsManager>(),
      Updatable<tvk::SoundManager>(),
      Updatable<tvk::MessageManager>(),
      Drawable<tvk::OCUpdateDrawHandler>(0, false, false),
      Drawable<tvk::CheckpointSystem>(0, false, false),
      Updatable<tvk::PathManager>(),
      Updatable<tvk::LatchingSystem>(),
      Updatable<tvk::SenseManager>(),
      Updatable<tvk::FormationManager>(),
      Updatable<tvk::BTLibrary>(),
  };
}

TEST(ProjectGameConstruction, AddsAndRegistersTheServicesInOrderAfterTheShellComponents) {
  tvk::ProjectGame game;
  const std::vector<ServiceExpectation> expected = ServicesInCreationOrder();
  mrl::GameComponentCollection& components = game.GetComponents();

  // This is 3 + 21 = 24. It is an ASSERT so that the indexing below cannot run past the end.
  ASSERT_EQ(components.Size(), 3u + expected.size());
  EXPECT_EQ(components[0], &game.GetWindow());
  EXPECT_EQ(components[1], &game.GetKeyboardManager());
  EXPECT_EQ(components[2], &game.GetMouseManager());
  for (size_t index = 0; index < expected.size(); ++index) {
    const ServiceExpectation& service = expected[index];
    SCOPED_TRACE(service.name);
    const mrl::GameComponent* registered = service.lookup();
    // ASSERT stops this service before the null pointer is dereferenced below.
    ASSERT_NE(registered, nullptr);
    // The registry key is the bare class name.
    EXPECT_EQ(mrl::Services::Find(mrl::Hash(service.name)), static_cast<const void*>(registered));
    EXPECT_EQ(components[3 + index], registered);
    EXPECT_EQ(registered->mEnabled, service.enabled);
    // Whether the service can be drawn comes from the object itself, so a table entry that is
    // wrong either way fails the check on the next line.
    auto* drawable = dynamic_cast<const mrl::IDrawable*>(registered);
    ASSERT_EQ(drawable != nullptr, service.drawable);
    if (drawable) {
      EXPECT_EQ(drawable->mDrawOrder, service.drawOrder);
      EXPECT_EQ(drawable->mVisible, service.visible);
    }
  }
}

// PauseSystem is registered but kept out of the component collection, and all of its sBitCount
// counters start at zero.
TEST(ProjectGameConstruction, RegistersThePauseSystemAloneAtZero) {
  tvk::ProjectGame game;
  tvk::PauseSystem* pause = mrl::Services::Get<tvk::PauseSystem>();
  ASSERT_NE(pause, nullptr);
  for (int bit = 0; bit < tvk::PauseSystem::sBitCount; ++bit) EXPECT_EQ(pause->GetCount(bit), 0);
  for (size_t index = 0; index < game.GetComponents().Size(); ++index)
    EXPECT_NE(static_cast<const void*>(game.GetComponents()[index]), static_cast<const void*>(pause));
}

TEST(ProjectGameConstruction, SetsUpTheWindowSettingsAndThePerUserFolders) {
  tvk::ProjectGame game;
  EXPECT_EQ(vlm::GameWindow::sSettingsFile.GetPath(), tvk::UserFolder.GetPath() + "window.cfg");
  EXPECT_EQ(vlm::GameWindow::sMinimumResolutionX, 1024u);
  EXPECT_EQ(vlm::GameWindow::sMinimumResolutionY, 768u);
  // The sandbox of these tests, never the real per-user folder.
  EXPECT_EQ(tvk::UserFolder.GetPath().rfind("/tmp/tvk game ", 0), 0u) << tvk::UserFolder.GetPath();
  // Only their owner may enter the per-user folders.
  for (const mrl::FileInfo* folder : {&tvk::UserFolder, &tvk::CrashDumpFolder, &tvk::CheckpointFolder}) {
    EXPECT_TRUE(std::filesystem::is_directory(folder->GetPath())) << folder->GetPath();
    // Masking with perms::all drops the special bits such as setuid and sticky, leaving only the
    // rwx bits to compare with owner_all, which is 0700.
    EXPECT_EQ(std::filesystem::status(folder->GetPath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << folder->GetPath();
  }
}

// Every entry under the folder with its size and change time: what a write
// there would alter.
std::map<std::string, std::pair<uintmax_t, long long>> FolderState(const std::string& folder) {
  // Entries are keyed by full path, so the map comparison also catches entries that were added or
  // removed.
  std::map<std::string, std::pair<uintmax_t, long long>> state;
  std::error_code ignored;
  // The error_code overload yields an empty map for a missing folder instead of throwing.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
    struct stat info {};
    // lstat describes a link itself rather than its target. An entry that cannot be stat'ed is
    // skipped.
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    // The change time in nanoseconds: 2 s and 5 ns gives 2000000005. It moves on both content and
    // metadata writes.
    state[entry.path().string()] = {static_cast<uintmax_t>(info.st_size),
                                    info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec};
  }
  return state;
}

TEST(ProjectGameUserFolder, ASecondGameOnTheFolderSaysSoWritesNothingAndEndsUntilTheFirstIsKilled) {
  // The first game, in a child process that is killed as a player would.
  int ends[2];
  // The pipe makes the parent wait until the child's game is built, so the second game starts only
  // once the first holds the folder.
  ASSERT_EQ(pipe(ends), 0);
  const pid_t first = fork();
  if (first == 0) {
    close(ends[0]);
    tvk::ProjectGame game;
    const char owns = game.FoundUserFolderInUse() ? 'n' : 'y';
    // _exit keeps the child from running the test framework's exit handlers and static
    // destructors.
    if (write(ends[1], &owns, 1) != 1) _exit(1);
    // The child waits for signals forever and stays alive holding the folder. SIGKILL ends it
    // without any destructor running.
    for (;;) pause();
  }
  ASSERT_GT(first, 0);
  close(ends[1]);
  char owns = '?';
  // The parent closed its write end, so if the child dies before writing, read returns 0 instead
  // of blocking.
  EXPECT_EQ(read(ends[0], &owns, 1), 1);
  close(ends[0]);
  EXPECT_EQ(owns, 'y');

  const std::string folder = tvk::UserFolder.GetPath();
  const auto before = FolderState(folder);
  {
    LogCapture log;
    tvk::ProjectGame second;
    EXPECT_TRUE(second.FoundUserFolderInUse());
    EXPECT_EQ(second.Play(), tvk::ProjectGame::sFolderInUseStatus);
    const auto lines = log.TextsStartingWith("Another game is running on the per-user folder");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(folder), std::string::npos) << lines[0];
    EXPECT_EQ(mrl::Services::Get<tvk::CheckpointSystem>(), nullptr) << "a refused game starts no service";
  }
  EXPECT_EQ(FolderState(folder), before) << "the refused game wrote in the per-user folder";

  // SIGKILL cannot be caught, so the first game's mark is never removed by its code. The third
  // game must still find the folder free.
  kill(first, SIGKILL);
  int status = 0;
  // The child is reaped before the third game is built, so the process is surely gone.
  ASSERT_EQ(waitpid(first, &status, 0), first);
  tvk::ProjectGame third;
  EXPECT_FALSE(third.FoundUserFolderInUse()) << "the killed game's mark stayed";
  EXPECT_NE(mrl::Services::Get<tvk::CheckpointSystem>(), nullptr);
}

// Each removal is logged after the service has left the registry; at that
// moment the services after it in the destruction order must still be there.
class RemovalWatcher : public mrl::ILogger {
 public:
  explicit RemovalWatcher(std::vector<std::string> order) : mOrder(std::move(order)) {}

  void Write(const mrl::LogMessage& message) override {
    const std::string prefix = "Service ", suffix = " removed.";
    if (message.text.rfind(prefix, 0) != 0) return;
    // For "Service BTLibrary removed." (26 characters) this takes substr(8, 26 - 8 - 9) =
    // "BTLibrary".
    const std::string name = message.text.substr(prefix.size(), message.text.size() - prefix.size() - suffix.size());
    mRemoved.push_back(name);
    bool stillRegistered = false;
    // mRemoved already holds this removal, so each index from mRemoved.size() on names a later
    // service that must still be found. On the second removal, for example, indexes 2 onward are
    // checked.
    for (size_t index = 0; index < mOrder.size(); ++index) {
      const bool registered = mrl::Services::Find(mrl::Hash(mOrder[index])) != nullptr;
      if (mOrder[index] == name) stillRegistered = registered;
      else if (index >= mRemoved.size() && !registered) mGoneTooEarly.push_back(mOrder[index]);
    }
    if (stillRegistered) mNotUnregistered.push_back(name);
  }

  std::vector<std::string> mOrder;
  // Every removal line in the order it was logged.
  std::vector<std::string> mRemoved;
  // Services that could still be found when their removal was logged.
  std::vector<std::string> mNotUnregistered;
  // Later services that had already left the registry.
  std::vector<std::string> mGoneTooEarly;
};

TEST(ProjectGameDestruction, RemovesTheServicesInItsOwnOrderAndLeavesTheShellComponentsToTheBase) {
  // Services are removed in reverse creation order, except that PauseSystem goes first and
  // SenseManager and FormationManager go last, after LevelManager.
  const std::vector<std::string> order = {
      "PauseSystem",       "BTLibrary",        "PathManager",          "LatchingSystem",
      "CheckpointSystem",  "OCUpdateDrawHandler", "MessageManager",    "SoundManager",
      "ParticleEffectsManager", "ScriptedEventSystem", "ScriptManager", "PhysicsManager",
      "LuminanceReader",   "UIManager",        "FontManager",          "SceneManager",
      "CacheManager",      "RenderPassManager", "GraphicsManager",     "LevelManager",
      "SenseManager",      "FormationManager"};
  // The count is taken relative to this value, so registrations made outside the game do not
  // affect the result.
  const size_t servicesBefore = mrl::Services::Instance().Count();
  auto watcher = std::make_unique<RemovalWatcher>(order);
  // After AddLogger the log manager owns the watcher; the raw pointer is used to read its findings
  // before RemoveLogger.
  RemovalWatcher* removals = watcher.get();
  mrl::LogManager::Instance().AddLogger("removal-watcher", std::move(watcher));
  {
    tvk::ProjectGame game;
    // Game, window, keyboard and mouse managers, 21 services, pause system.
    EXPECT_EQ(mrl::Services::Instance().Count(), servicesBefore + 26);
  }
  // Whole-vector equality also means no other "Service ... removed." line was logged while the
  // game was destroyed.
  EXPECT_EQ(removals->mRemoved, order);
  EXPECT_TRUE(removals->mNotUnregistered.empty());
  EXPECT_TRUE(removals->mGoneTooEarly.empty());
  EXPECT_EQ(mrl::Services::Instance().Count(), servicesBefore);
  mrl::LogManager::Instance().RemoveLogger("removal-watcher");
}

// A game that has opened its window; the tests drive it with keys and the
// window's close request.
class ProjectGameRunning : public ::testing::Test {
 protected:
  void SetUp() override {
    // When the test is skipped, mGame stays null and TearDown only resets exclusive input.
    if (!gametest::HasDisplay()) GTEST_SKIP() << "needs a display";
    vlm::platform::synthetic::SetExclusive(true);
    mGame = std::make_unique<tvk::ProjectGame>();
    mGame->Initialise();
    ASSERT_NE(mGame->GetWindow().GetGameWindowHandle(), nullptr);
  }
  void TearDown() override {
    if (mGame) {
      // mShutDown keeps a test that already shut the game down from calling Shutdown twice.
      if (!mShutDown) mGame->Shutdown();
      mGame.reset();
    }
    vlm::platform::synthetic::SetExclusive(false);
  }

  // Calls the keyboard manager's window handlers directly, as the window would on a key event.
  void Key(vlm::Key::Code code, bool down) {
    if (down) mGame->GetKeyboardManager().OnWindowKeyDown(code);
    else mGame->GetKeyboardManager().OnWindowKeyUp(code);
  }
  // Presses and releases the key with the modifiers held around it.
  void Press(vlm::Key::Code code, const std::vector<vlm::Key::Code>& modifiers) {
    for (vlm::Key::Code modifier : modifiers) Key(modifier, true);
    Key(code, true);
    Key(code, false);
    for (vlm::Key::Code modifier : modifiers) Key(modifier, false);
  }
  bool ShowFPS() const { return mrl::Services::Get<tvk::GraphicsManager>()->mShowFPS; }

  LogCapture mLog;
  std::unique_ptr<tvk::ProjectGame> mGame;
  bool mShutDown = false;
};

// Each input filter holds 4 entries, and the log names both start-up scripts.
TEST_F(ProjectGameRunning, PreparesInputTitleAndGoesOnWithoutItsStartUpScripts) {
  EXPECT_EQ(mGame->GetKeyboardManager().GetFilter().Size(), 4u);
  EXPECT_EQ(mGame->GetMouseManager().GetFilter().Size(), 4u);
  EXPECT_EQ(mGame->GetWindow().GetSettings().Title, "Tavik");
  EXPECT_TRUE(mGame->IsInitialised());
  EXPECT_FALSE(mGame->IsExiting());
  EXPECT_TRUE(mLog.Log().Contains("SCT_Constants"));
  EXPECT_TRUE(mLog.Log().Contains("SCT_Init"));
  // The level manager made its default camera.
  EXPECT_FALSE(mLog.Log().Contains("Default camera not created", mrl::LOG_WARNING));
  // The default camera is found by the hashed object name and must be initialised with a
  // Type_Camera component.
  const mrl::Object* camera = mrl::ObjectManager::Instance().Get(mrl::Hash("OBJ_DefaultCamera"));
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->IsInitialised());
  EXPECT_NE(camera->GetComponents().Get(mrl::Hash("Type_Camera")), nullptr);
}

TEST_F(ProjectGameRunning, CtrlRTogglesTheFramesPerSecondDisplayWhateverElseIsHeld) {
  struct Case {
    const char* name;
    std::vector<vlm::Key::Code> modifiers;
    vlm::Key::Code key;
    bool toggles;
  };
  const std::vector<Case> cases = {
      {"Ctrl+R", {vlm::Key::LCtrl}, vlm::Key::R, true},
      {"right Ctrl+R", {vlm::Key::RCtrl}, vlm::Key::R, true},
      {"Ctrl+Shift+R", {vlm::Key::LCtrl, vlm::Key::LShift}, vlm::Key::R, true},
      {"Ctrl+Alt+R", {vlm::Key::LCtrl, vlm::Key::RAlt}, vlm::Key::R, true},
      {"R alone", {}, vlm::Key::R, false},
      {"Shift+R", {vlm::Key::LShift}, vlm::Key::R, false},
      {"Alt+R", {vlm::Key::LAlt}, vlm::Key::R, false},
      {"Ctrl+T", {vlm::Key::LCtrl}, vlm::Key::T, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case compares with the state the previous case left, because toggles carry over.
    const bool before = ShowFPS();
    Press(test.key, test.modifiers);
    EXPECT_EQ(ShowFPS(), test.toggles ? !before : before);
  }
}

// ShowFPS starts false, so with Ctrl held down the three presses read true, false, true.
TEST_F(ProjectGameRunning, EveryPressOfRWithCtrlHeldTogglesAgain) {
  Key(vlm::Key::LCtrl, true);
  std::vector<bool> seen;
  for (int press = 0; press < 3; ++press) {
    Key(vlm::Key::R, true);
    Key(vlm::Key::R, false);
    seen.push_back(ShowFPS());
  }
  Key(vlm::Key::LCtrl, false);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

TEST_F(ProjectGameRunning, AfterShutdownTheKeyAndCloseHandlersAreGone) {
  mGame->Shutdown();
  mShutDown = true;
  Press(vlm::Key::R, {vlm::Key::LCtrl});
  // The flag started false and stays false, so the key handler was detached.
  EXPECT_FALSE(ShowFPS());
  mGame->GetWindow().OnClose.Fire();
  EXPECT_FALSE(mGame->IsExiting());
}

// Ends a loop that the window's close request failed to end.
class FrameLimit : public mrl::IUpdatable {
 public:
  // FrameLimit is added with AddUpdatable; mFrames counts the updates it received.
  FrameLimit(mrl::Game& game, int frames) : mGame(game), mLeft(frames) {}
  void Update(const mrl::GameTime&) override {
    ++mFrames;
    // Pre-decrement: with frames = 3, Exit is called on the third update.
    if (--mLeft == 0) mGame.Exit();
  }
  mrl::Game& mGame;
  int mLeft;
  int mFrames = 0;
};

TEST_F(ProjectGameRunning, ClosingTheWindowEndsTheLoopAndShutsEverythingDown) {
  FrameLimit limit(*mGame, 600);
  mGame->AddUpdatable(&limit);
  // The close request is queued before Run, so the loop's first event processing sees it.
  vlm::platform::synthetic::CloseRequest(*mGame->GetWindow().GetGameWindowHandle());
  mGame->Run();  // Initialise was done: Run goes straight into the loop
  mShutDown = true;
  // limit is a local object, so it is removed before it goes out of scope.
  mGame->RemoveUpdatable(&limit);
  EXPECT_LT(limit.mFrames, 600) << "the close request did not end the loop";
  EXPECT_TRUE(mGame->IsExiting());
  // Shut down once: the window has saved its settings and closed.
  EXPECT_TRUE(mLog.Log().Contains("window.cfg settings file saved."));
  // A closed script engine shows that Shutdown ran as part of the loop's end.
  EXPECT_FALSE(tvk::CreateScriptEngine().IsOpen());
  EXPECT_EQ(mGame->GetWindow().GetPlatformWindow(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(tvk::UserFolder.GetPath() + "window.cfg"));
}

// A start-up script asks for numbers no game should meet: noise at x = 3e9
// over 40 octaves gives a number, a curve of 1e300 points is the script's
// error, and the game runs on. Under the sanitizers a float converted to an
// integer out of range would end the test program.
TEST(ProjectGameStartUp, AStartUpScriptAskingForHugeNoiseAndCurvesLeavesTheGameRunning) {
  if (!gametest::HasDisplay()) GTEST_SKIP() << "needs a display";
  const tvk::test::ScratchFolder scratch("startup");
  // The sandbox's SCT_Init script replaces the start-up script that Initialise runs.
  scratch.AddScript("SCT_Init",
                    "::noise <- tvk.PerlinNoise.perlcos1D(0.5, 0.25, 0.5, 40, 3.0e9);\n"
                    "::curve <- tvk.BezierCurves(); curve.ctrlpoint(mrl.Vector3f()); curve.calcNLI(1.0e300);\n");
  LogCapture log;
  vlm::platform::synthetic::SetExclusive(true);
  auto game = std::make_unique<tvk::ProjectGame>();
  game->Initialise();
  EXPECT_TRUE(log.Log().Contains("calcNLI: the count inf is not a finite number", mrl::LOG_ERROR));
  const float noise = tvk::test::Evaluate<float>("::noise", -1.0f);
  EXPECT_TRUE(std::isfinite(noise));
  EXPECT_GE(noise, 0.0f);
  // The rejected count leaves the curve with 0 points.
  EXPECT_EQ(tvk::test::Evaluate<int>("::curve.curvesize()", -1), 0);
  tvk::test::RunScript("delete ::curve;");

  FrameLimit limit(*game, 3);
  game->AddUpdatable(&limit);
  game->Run();
  game->RemoveUpdatable(&limit);
  // Exactly 3 updates: the loop ran until FrameLimit ended it, so the script's errors did not stop
  // it early.
  EXPECT_EQ(limit.mFrames, 3);
  game.reset();
  vlm::platform::synthetic::SetExclusive(false);
  // Drops the resources loaded from the scratch folder so that later tests do not reuse them.
  mrl::FileSystem::Instance().ClearResources();
}

}  // namespace
