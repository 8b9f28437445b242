// The per-user folder's guards: no write below it follows a link, one
// process at a time holds it, and the file writer's leftovers of killed
// writes are removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../Core/Crash/TempFolder.h"
#include "LockingChild.h"
#include "mrl/AtomicFileWriter.h"
#include "mrl/FileSystem.h"
#include "mrl/FolderLock.h"
#include "mrl/LogManager.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder with "user" as the per-user folder inside it; the per-user
// folder the process had is set back afterwards.
class UserFolderTest : public ::testing::Test {
 protected:
  // Each test gets fresh "user" and "elsewhere" folders; "elsewhere" is the outside target that
  // links point to.
  void SetUp() override {
    ASSERT_FALSE(mFolder.Path().empty());
    mRoot = mFolder.Path();
    // The process's per-user folder is saved so TearDown can set it back.
    mSaved = mFiles.GetUserFolder();
    fs::create_directories(Path("user"));
    fs::create_directories(Path("elsewhere"));
    mFiles.SetUserFolder(Path("user"));
    auto logger = std::make_unique<mrl::MemoryLogger>();
    mLog = logger.get();
    mrl::LogManager::Instance().AddLogger("UserFolderTest", std::move(logger));
  }
  void TearDown() override {
    mrl::LogManager::Instance().RemoveLogger("UserFolderTest");
    mFiles.SetUserFolder(mSaved);
  }

  // Joins with "/", so a trailing slash in relative carries through, as SetUserFolder with
  // "home/Tavik/" needs.
  std::string Path(const std::string& relative) const { return mRoot + "/" + relative; }
  void Link(const std::string& target, const std::string& at) const {
    ASSERT_EQ(symlink(Path(target).c_str(), Path(at).c_str()), 0) << at;
  }
  void Write(const std::string& relative, const std::string& content = "x") const {
    TempFolder::WriteFile(Path(relative), content);
  }
  std::vector<std::string> Names(const std::string& relative) const {
    std::vector<std::string> names;
    // With the error_code, a missing folder gives an empty list rather than throwing; sorting
    // makes the result comparable.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(Path(relative), ignored))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const mrl::FileSystem& mFiles = mrl::FileSystem::Instance();
  TempFolder mFolder;
  std::string mRoot;
  std::string mSaved;
  mrl::MemoryLogger* mLog = nullptr;
};

TEST_F(UserFolderTest, NoWriteOrFolderBelowThePerUserFolderGoesThroughALink) {
  struct Case {
    const char* name;
    const char* link;    // made a link to "elsewhere"
    const char* target;  // the file written
  };
  const Case cases[] = {
      {"a linked checkpoints folder", "user/checkpoints", "user/checkpoints/level01.1"},
      {"a linked level subfolder", "user/checkpoints/episode", "user/checkpoints/episode/level02.1"},
      {"a linked folder two levels up", "user/checkpoints", "user/checkpoints/episode/level02.1"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case starts from nothing, since the previous case left a link behind.
    fs::remove_all(Path("user/checkpoints"));
    fs::remove_all(Path("elsewhere"));
    fs::create_directories(Path("elsewhere/episode"));
    fs::create_directories(fs::path(Path(test.link)).parent_path());
    Link("elsewhere", test.link);
    mLog->Clear();

    // Refused because a link stands on a folder of the path; the log names the target file.
    EXPECT_FALSE(mFiles.WriteFileAtomically(Path(test.target), "slot"));
    EXPECT_TRUE(mLog->Contains(Path(test.target), mrl::LOG_ERROR));
    EXPECT_TRUE(mLog->Contains("a link or a file stands on its folder's path", mrl::LOG_ERROR));
    // Nor is a folder made through it.
    EXPECT_FALSE(mFiles.PrivateFolderCreate(Path(test.target) + ".d"));
    EXPECT_TRUE(mLog->Contains("Unable to create folder", mrl::LOG_ERROR));
    // Nothing was written or made through the link, and the link itself is left in place.
    EXPECT_EQ(Names("elsewhere"), std::vector<std::string>{"episode"});
    EXPECT_TRUE(Names("elsewhere/episode").empty());
    EXPECT_TRUE(fs::is_symlink(Path(test.link)));
  }
}

TEST_F(UserFolderTest, LinksAboveThePerUserFolderAreThePlayersOwn) {
  // A linked home folder: the per-user folder lies below the link.
  fs::create_directories(Path("real home/Tavik"));
  Link("real home", "home");
  // The link lies above the per-user folder, so writes below it go through to "real home".
  mFiles.SetUserFolder(Path("home/Tavik/"));
  EXPECT_TRUE(mFiles.PrivateFolderCreate(Path("home/Tavik/checkpoints")));
  EXPECT_TRUE(mFiles.WriteFileAtomically(Path("home/Tavik/checkpoints/level01.1"), "slot"));
  EXPECT_TRUE(mFiles.WriteFileAtomically(Path("home/Tavik/window.cfg"), "settings"));
  EXPECT_EQ(Names("real home/Tavik"), (std::vector<std::string>{"checkpoints", "window.cfg"}));
  EXPECT_EQ(Names("real home/Tavik/checkpoints"), std::vector<std::string>{"level01.1"});
}

// A process id no process has: a child that has ended and been reaped.
pid_t DeadProcessId() {
  // Once the child has exited and been reaped, its id belongs to no running process.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST_F(UserFolderTest, OnlyTheTemporaryFilesOfProcessesNoLongerRunningAreRemoved) {
  const std::string dead = std::to_string(DeadProcessId());
  const std::string alive = std::to_string(getpid());
  fs::create_directories(Path("user/checkpoints/episode"));
  // Stale names: a leading dot, the file name, ".tmp-", a dead process id, then two numbers.
  const std::vector<std::string> stale = {
      "user/.window.cfg.tmp-" + dead + "-0-0",
      "user/checkpoints/.level01.1.tmp-" + dead + "-12-3",
      "user/checkpoints/episode/.level02.1.tmp-" + dead + "-4-0",
  };
  // Near misses: a live process's id, a non-numeric suffix, no leading dot, one or three numbers
  // after the id, and an empty file name.
  const std::vector<std::string> kept = {
      "user/.sound.cfg.tmp-" + alive + "-1-0",  // a running process's write
      "user/.x.tmp-abc",                         // look-alikes
      "user/x.tmp-" + dead + "-2-3",
      "user/.x.tmp-" + dead + "-2",
      "user/.x.tmp-" + dead + "-2-3-4",
      "user/..tmp-" + dead + "-2-3",
      "user/window.cfg",
  };
  for (const std::string& file : stale) Write(file);
  for (const std::string& file : kept) Write(file);
  // A folder and a link named like stale temporary files, and a linked
  // folder holding one that is not the per-user folder's.
  fs::create_directories(Path("user/.folder.tmp-" + dead + "-0-0"));
  Write("elsewhere/.outside.tmp-" + dead + "-0-0");
  Link("elsewhere/.outside.tmp-" + dead + "-0-0", "user/.link.tmp-" + dead + "-0-0");
  Link("elsewhere", "user/linked");

  // The count returned equals the three stale files, found in subfolders too.
  EXPECT_EQ(mrl::AtomicFileWriter::RemoveStaleTemporaries(Path("user/")), stale.size());
  for (const std::string& file : stale) EXPECT_FALSE(fs::exists(Path(file))) << file;
  for (const std::string& file : kept) EXPECT_TRUE(fs::exists(Path(file))) << file;
  EXPECT_TRUE(fs::is_directory(Path("user/.folder.tmp-" + dead + "-0-0")));
  EXPECT_TRUE(fs::is_symlink(Path("user/.link.tmp-" + dead + "-0-0")));
  EXPECT_TRUE(fs::exists(Path("elsewhere/.outside.tmp-" + dead + "-0-0")));
  // A second run finds nothing more to remove.
  EXPECT_EQ(mrl::AtomicFileWriter::RemoveStaleTemporaries(Path("user/")), 0u);
}

TEST_F(UserFolderTest, OneProcessAtATimeHoldsTheFolderAndAKilledOneLetsGo) {
  mrl::FolderLock lock;
  {
    LockingChild first(Path("user"));
    ASSERT_TRUE(first.TookTheLock());
    // While the child holds the folder, taking it here gives InUse and leaves the lock not held.
    EXPECT_EQ(lock.Take(Path("user")), mrl::FolderLock::Result::InUse);
    EXPECT_FALSE(lock.IsHeld());
    first.Kill();
  }
  // Once the holder is killed, the lock is free.
  EXPECT_EQ(lock.Take(Path("user")), mrl::FolderLock::Result::Taken);
  // A temporary child fails while this process holds it.
  EXPECT_FALSE(LockingChild(Path("user")).TookTheLock());

  // A child forked while the lock is held (as a helper or a launcher would
  // be) does not keep it: once the holder lets go, the folder is free.
  const pid_t forked = fork();
  if (forked == 0) {
    for (;;) pause();
  }
  lock.Release();
  // After Release, a new child takes the lock although the forked child is still alive.
  EXPECT_TRUE(LockingChild(Path("user")).TookTheLock());
  kill(forked, SIGKILL);
  waitpid(forked, nullptr, 0);
  // Releasing leaves the lock file in place.
  EXPECT_TRUE(fs::exists(Path(std::string("user/") + mrl::FolderLock::sFileName)));
}

TEST_F(UserFolderTest, ALockFileThatIsALinkIsNotFollowed) {
  Write("elsewhere/victim", "keep");
  Link("elsewhere/victim", std::string("user/") + mrl::FolderLock::sFileName);
  mrl::FolderLock lock;
  // The lock file is a link, so Take gives Failed rather than opening through it, and the error
  // names the file.
  EXPECT_EQ(lock.Take(Path("user")), mrl::FolderLock::Result::Failed);
  EXPECT_NE(lock.GetError().find(mrl::FolderLock::sFileName), std::string::npos) << lock.GetError();
}

TEST_F(UserFolderTest, AFileCanBeWrittenInAFolderOrTheCheckSaysWhyNot) {
  fs::create_directories(Path("user/made"));
  Write("user/file");
  Link("elsewhere", "user/linked");
  const std::string kLinkOrFile = "a link or a file stands on its path";
  struct Case {
    const char* folder;
    mode_t createMode;
    std::string reason;
  };
  // An empty reason means the folder can be used. With mode 0 a missing folder is not made, giving
  // the ENOENT text; with 0700 missing folders are made.
  const Case cases[] = {
      {"user", 0, ""},
      {"user/made", 0, ""},
      {"user/missing", 0, std::strerror(ENOENT)},
      {"user/new/below", 0700, ""},
      {"user/linked", 0700, kLinkOrFile},
      {"user/linked/below", 0700, kLinkOrFile},
      {"user/file", 0700, kLinkOrFile},
      {"user/file/below", 0700, kLinkOrFile},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.folder);
    EXPECT_EQ(mrl::AtomicFileWriter::CheckFolder(Path(test.folder), test.createMode), test.reason);
  }
  // The check leaves nothing behind but the folders it was asked to make.
  EXPECT_EQ(Names("user"), (std::vector<std::string>{"file", "linked", "made", "new"}));
  EXPECT_TRUE(Names("user/made").empty());
  EXPECT_TRUE(Names("user/new/below").empty());
  EXPECT_TRUE(Names("elsewhere").empty());
}

// Players move the per-user folder to another disk by putting a link in its
// place: the folder is then wherever the link leads, and inside it the
// layout is the game's as before.
TEST_F(UserFolderTest, APerUserFolderThatIsALinkIsUsedWhereItLeadsAndLinksBelowItStayRefused) {
  // The per-user folder itself is a link to "moved/user".
  fs::remove_all(Path("user"));
  fs::create_directories(Path("moved/user"));
  Link("moved/user", "user");
  const std::string dead = std::to_string(DeadProcessId());
  Write("moved/user/.window.cfg.tmp-" + dead + "-0-0");

  // Stale files are found and removed through that link.
  EXPECT_EQ(mrl::AtomicFileWriter::RemoveStaleTemporaries(Path("user/")), 1u);
  EXPECT_TRUE(mFiles.PrivateFolderCreate(Path("user")));
  EXPECT_TRUE(mFiles.PrivateFolderCreate(Path("user/checkpoints")));
  EXPECT_TRUE(mFiles.WriteFileAtomically(Path("user/checkpoints/level01.1"), "slot"));
  EXPECT_TRUE(mFiles.WriteFileAtomically(Path("user/window.cfg"), "settings"));
  EXPECT_EQ(mrl::AtomicFileWriter::CheckFolder(Path("user")), "");
  EXPECT_EQ(Names("moved/user"), (std::vector<std::string>{"checkpoints", "window.cfg"}));
  EXPECT_EQ(Names("moved/user/checkpoints"), std::vector<std::string>{"level01.1"});
  EXPECT_TRUE(fs::is_symlink(Path("user")));

  // A link below the per-user folder is still refused, even when it is reached through a linked
  // per-user folder.
  Link("elsewhere", "moved/user/crashdumps");
  EXPECT_FALSE(mFiles.WriteFileAtomically(Path("user/crashdumps/dump_1.dmp"), "dump"));
  EXPECT_EQ(mrl::AtomicFileWriter::CheckFolder(Path("user/crashdumps")), "a link or a file stands on its path");
  EXPECT_TRUE(Names("elsewhere").empty());
}

TEST_F(UserFolderTest, ALockTakenThroughALinkHoldsTheFolderItLeadsTo) {
  fs::remove_all(Path("user"));
  fs::create_directories(Path("moved/user"));
  Link("moved/user", "user");
  mrl::FolderLock lock;
  {
    LockingChild throughTheLink(Path("user"));
    ASSERT_TRUE(throughTheLink.TookTheLock());
    // Taking the real folder conflicts with the lock the child took through the link.
    EXPECT_EQ(lock.Take(Path("moved/user")), mrl::FolderLock::Result::InUse);
  }
  EXPECT_EQ(lock.Take(Path("moved/user")), mrl::FolderLock::Result::Taken);
  EXPECT_FALSE(LockingChild(Path("user")).TookTheLock());
  // The only file left in the real folder is the lock file.
  EXPECT_EQ(Names("moved/user"), std::vector<std::string>{mrl::FolderLock::sFileName});
}

}  // namespace
