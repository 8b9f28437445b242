// The per-user folder as the game finds it at start: wherever the player
// keeps it (a link to another disk included) the session's files go there;
// a folder the game cannot write is told to the player once, naming what
// the session will not keep, and the game runs on.
//
// Each row starts a game in a child process, as another user when the tests
// run as root (root writes whatever the permissions say), and saves a
// checkpoint and the settings as the game does.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "../../mrl/Objects/LockingChild.h"
#include "../LoggedChild.h"
#include "Core/CheckpointSystem.h"
#include "Core/MiniDumper.h"
#include "Core/ProjectGame.h"
#include "GameTestSupport.h"
#include "Graphics/GraphicsManager.h"
#include "Sound/SoundManager.h"
#include "mrl/FolderLock.h"
#include "mrl/Services.h"

namespace {

namespace fs = std::filesystem;

using gametest::LogCapture;

constexpr const char* kToldPrefix = "This session's ";

// The sandbox the per-user folder "Tavik" of these tests lies in.
fs::path Sandbox() { return fs::path(tvk::UserFolder.GetPath()).parent_path().parent_path(); }
std::string UserFolder() { return tvk::UserFolder.GetPath(); }

// Everything below the sandbox, relative to it, links not entered: what the
// game wrote where. A link's name is followed by " ->".
std::set<std::string> Written() {
  std::set<std::string> entries;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(Sandbox(), ignored)) {
    std::string name = entry.path().lexically_relative(Sandbox()).string();
    if (entry.is_symlink()) name += " ->";
    entries.insert(name);
  }
  return entries;
}

// The entries a game writes in a per-user folder at `at` when it can.
std::set<std::string> WhatAGameWrites(const std::string& at) {
  return {at,
          at + "/checkpoints",
          at + "/checkpoints/level01.0",
          at + "/crashdumps",
          at + "/graphics.cfg",
          at + "/in-use.lock",
          at + "/sound.cfg"};
}

void Clear() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(Sandbox(), ignored)) fs::remove_all(entry.path(), ignored);
}

void MakeFolder(const fs::path& path) {
  fs::create_directories(path);
  fs::permissions(path, fs::perms::owner_all);
  childtest::GiveToChild(path.string());
}

void Link(const fs::path& target, const fs::path& at) {
  fs::create_directory_symlink(target, at);
  if (childtest::ChildIsAnotherUser()) {
    ASSERT_EQ(lchown(at.c_str(), childtest::kOtherUser, childtest::kOtherUser), 0);
  }
}

// The game of a row: built, a level's first checkpoint and the settings
// saved, as a session does, then ended.
void PlayASession() {
  tvk::ProjectGame game;
  if (auto* checkpoints = mrl::Services::Get<tvk::CheckpointSystem>()) checkpoints->OnLevelLoaded("level01");
  if (auto* graphics = mrl::Services::Get<tvk::GraphicsManager>()) graphics->SaveSettings();
  if (auto* sounds = mrl::Services::Get<tvk::SoundManager>()) sounds->SaveSettings();
}

// Makes the per-user folder read-only for the child alone: a mount
// namespace of its own (a user namespace first where this process may not
// make one) where the folder is bound onto itself read-only.
bool MountUserFolderReadOnly() {
  if (unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << uid << ' ' << uid << " 1";
    std::ofstream("/proc/self/gid_map") << gid << ' ' << gid << " 1";
  }
  const std::string folder = fs::path(UserFolder()).parent_path().string();
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

struct Row {
  const char* name;
  std::function<void()> prepare;  // run here, on the cleared sandbox
  std::string told;               // the one line the player is told, or ""
  std::set<std::string> written;
  bool onlyAsRoot = false;  // another user's folder needs one
  bool readOnly = false;    // the child sees the per-user folder read-only
};

std::string Told(const std::string& lost, const std::string& why) {
  return kToldPrefix + lost + " will not be kept: " + why + ".";
}

std::string AllLost(const std::string& reason) {
  return Told("settings, checkpoints and crash dumps",
              "the per-user folder " + UserFolder() + " cannot be written (" + reason + ")");
}

// A subfolder with a link or a file in its place.
std::string SubfolderLost(const std::string& what, const std::string& subfolder) {
  return Told(what, "the folder " + UserFolder() + subfolder +
                        " cannot be written (a link or a file stands on its path)");
}

// The entries with some taken out and others put in.
std::set<std::string> Changed(std::set<std::string> entries, std::initializer_list<const char*> removed,
                              std::initializer_list<const char*> added) {
  for (const char* entry : removed) entries.erase(entry);
  entries.insert(added.begin(), added.end());
  return entries;
}

TEST(ProjectGameUserFolderStart, TellsOnceWhatASessionWillNotKeepAndWritesWhereThePlayerKeepsTheFolder) {
  const fs::path tavik = fs::path(UserFolder()).parent_path();
  const Row rows[] = {
      {"a folder yet to be made", [] {}, "", WhatAGameWrites("Tavik")},
      {"a folder moved to another disk through a link",
       [&] {
         MakeFolder(Sandbox() / "other disk" / "Tavik");
         Link(Sandbox() / "other disk" / "Tavik", tavik);
       },
       "", Changed(WhatAGameWrites("other disk/Tavik"), {}, {"other disk", "Tavik ->"})},
      {"a link to a folder that is not there", [&] { Link(Sandbox() / "unplugged disk" / "Tavik", tavik); },
       AllLost("No such file or directory"), {"Tavik ->"}},
      {"another user's folder",
       [&] {
         fs::create_directories(tavik);
         fs::permissions(tavik, fs::perms::owner_all);
       },
       AllLost("Permission denied"), {"Tavik"}, true},
      {"a read-only disk", [&] { MakeFolder(tavik); }, AllLost("Read-only file system"), {"Tavik"}, false, true},
      {"a link at checkpoints/",
       [&] {
         MakeFolder(tavik);
         MakeFolder(Sandbox() / "elsewhere");
         Link(Sandbox() / "elsewhere", tavik / "checkpoints");
       },
       SubfolderLost("checkpoints", "checkpoints/"),
       Changed(WhatAGameWrites("Tavik"), {"Tavik/checkpoints", "Tavik/checkpoints/level01.0"},
               {"Tavik/checkpoints ->", "elsewhere"})},
      {"a file in place of crashdumps/",
       [&] {
         MakeFolder(tavik);
         std::ofstream(tavik / "crashdumps") << "not a folder";
         childtest::GiveToChild((tavik / "crashdumps").string());
       },
       SubfolderLost("crash dumps", "crashdumps/"), WhatAGameWrites("Tavik")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.onlyAsRoot && !childtest::ChildIsAnotherUser()) {
      std::cout << "[ SKIPPED  ] " << row.name << ": only root can make a folder of another user" << std::endl;
      continue;
    }
    Clear();
    childtest::GiveToChild(Sandbox().string());
    row.prepare();
    const childtest::ChildRun run =
        childtest::RunLoggedInChild(PlayASession, row.readOnly ? std::function<bool()>(MountUserFolderReadOnly)
                                                               : std::function<bool()>());
    if (run.SetUpFailed()) {
      std::cout << "[ SKIPPED  ] " << row.name << ": no mount namespace could be made here" << std::endl;
      continue;
    }
    EXPECT_TRUE(run.EndedWell()) << "the child ended with status " << run.status;

    std::vector<std::string> told;
    for (const std::string& line : run.log)
      if (line.rfind(kToldPrefix, 0) == 0) told.push_back(line);
    if (row.told.empty()) {
      EXPECT_TRUE(told.empty()) << told.front();
    } else {
      EXPECT_EQ(told, std::vector<std::string>{row.told});
    }
    EXPECT_EQ(Written(), row.written);
  }
  Clear();
}

TEST(ProjectGameUserFolderStart, AFolderReachedThroughALinkAndByItsOwnPathIsOneFolderToTheLock) {
  const fs::path tavik = fs::path(UserFolder()).parent_path();
  const fs::path moved = Sandbox() / "other disk" / "Tavik";
  Clear();
  fs::create_directories(moved);
  fs::create_directory_symlink(moved, tavik);
  {
    // A game started with the folder's own path holds it.
    LockingChild other(moved.string() + "/");
    ASSERT_TRUE(other.TookTheLock());
    LogCapture log;
    tvk::ProjectGame game;
    EXPECT_TRUE(game.FoundUserFolderInUse());
    EXPECT_EQ(game.Play(), tvk::ProjectGame::sFolderInUseStatus);
    EXPECT_EQ(log.TextsStartingWith("Another game is running on the per-user folder").size(), 1u);
  }
  LogCapture log;
  tvk::ProjectGame game;
  EXPECT_FALSE(game.FoundUserFolderInUse());
  EXPECT_TRUE(log.TextsStartingWith(kToldPrefix).empty());
  EXPECT_TRUE(fs::exists(moved / "in-use.lock"));
  EXPECT_TRUE(fs::is_directory(moved / "checkpoints"));
  // And one by its own path finds it held by the game through the link.
  EXPECT_FALSE(LockingChild(moved.string() + "/").TookTheLock());
}

// With the lock not taken, the game cannot tell a temporary file of another
// machine's game on a shared folder from one a killed game left: it removes
// none. With the lock it removes the stale ones.
TEST(ProjectGameUserFolderStart, StaleTemporaryFilesAreRemovedOnlyByTheLocksHolder) {
  const fs::path tavik = fs::path(UserFolder()).parent_path();
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string stale = ".sound.cfg.tmp-" + std::to_string(gone) + "-0-0";
  for (const bool lockFails : {true, false}) {
    SCOPED_TRACE(lockFails ? "the lock fails" : "the lock is taken");
    Clear();
    childtest::GiveToChild(Sandbox().string());
    MakeFolder(tavik / "checkpoints");
    childtest::GiveToChild(tavik.string());
    for (const fs::path& file : {tavik / stale, tavik / "checkpoints" / stale}) {
      std::ofstream(file) << "half a file";
      childtest::GiveToChild(file.string());
    }
    // A folder at the lock file's name: the lock cannot be taken.
    if (lockFails) MakeFolder(tavik / mrl::FolderLock::sFileName);

    const childtest::ChildRun run = childtest::RunLoggedInChild([] { tvk::ProjectGame game; });
    EXPECT_TRUE(run.EndedWell()) << "the child ended with status " << run.status;
    size_t unnoticed = 0, inUse = 0;
    for (const std::string& line : run.log) {
      unnoticed += line.find("a second game on the folder would go unnoticed") != std::string::npos;
      inUse += line.rfind("Another game is running on the per-user folder", 0) == 0;
    }
    EXPECT_EQ(unnoticed, lockFails ? 1u : 0u);
    EXPECT_EQ(inUse, 0u);
    EXPECT_EQ(fs::exists(tavik / stale), lockFails);
    EXPECT_EQ(fs::exists(tavik / "checkpoints" / stale), lockFails);
  }
  Clear();
}

}  // namespace
