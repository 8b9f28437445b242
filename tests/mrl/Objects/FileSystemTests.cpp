/*
 * Tests the mrl path and file helpers against a real temporary folder: FileInfo path splitting and
 * joining, existence checks, folder creation, sorted listings, the local app directory taken from
 * the environment, the id-to-file resource table, and atomic owner-only writes. All fixtures share
 * the one process-wide FileSystem instance, so the resource tests clear its table before and after
 * each test. Failures are checked through a MemoryLogger that a test adds to LogManager under a
 * name and removes by that name before it ends.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mrl/AtomicFileWriter.h"
#include "mrl/FileInfo.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs the writable buffer from
  // pattern.data(); on success pattern holds the path of the folder it created.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mrl_fs_XXXXXX").string();
    // Failing here stops SetUp, so no test runs against a root that was never created.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mRoot = pattern;
  }
  void TearDown() override {
    std::error_code error;
    // The error_code overload keeps TearDown from throwing when removal fails.
    fs::remove_all(mRoot, error);
  }
  // Creates any missing parent folders, then writes the one-byte content "x". The temporary stream
  // closes at the end of the statement, so the file is complete before the next line runs.
  void Touch(const std::string& relative) {
    const fs::path path = fs::path(mRoot) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  std::string mRoot;
  // Refers to the shared singleton, so anything stored in it outlives a single test.
  mrl::FileSystem& mFiles = mrl::FileSystem::Instance();
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is saved before the change. A null value unsets the variable, which lets a test
  // cover the absent case.
  ScopedEnv(const char* name, const char* value) : mName(name) {
    if (const char* old = std::getenv(name)) mOld = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Puts back the saved value, or unsets the variable if there was none. mName is stored as a
  // pointer and not copied, so the caller's string must outlive this object; the literals used
  // here do.
  ~ScopedEnv() {
    if (mOld)
      setenv(mName, mOld->c_str(), 1);
    else
      unsetenv(mName);
  }

 private:
  const char* mName;
  std::optional<std::string> mOld;
};

// The cases show the rules. Backslashes become slashes. Only the last dot splits off the
// extension. A dot in the folder name is ignored. A leading-dot name has no extension. A trailing
// dot gives an empty extension and is dropped from the base. A leading slash stays in the folder.
TEST(FileInfoTest, SplitsPathIntoFolderNameAndExtension) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* base;
    const char* extension;
  };
  const Case cases[] = {
      {"levels/scripts/intro.nut", "levels/scripts", "intro.nut", "intro", "nut"},
      {"levels\\scripts\\intro.nut", "levels/scripts", "intro.nut", "intro", "nut"},
      {"archive.tar.gz", "", "archive.tar.gz", "archive.tar", "gz"},
      {"folder.d/readme", "folder.d", "readme", "readme", ""},
      {"home/.config", "home", ".config", ".config", ""},
      {"trailing.", "", "trailing.", "trailing", ""},
      {"/abs/file.xml", "/abs", "file.xml", "file", "xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const mrl::FileInfo info(c.path);
    EXPECT_EQ(info.GetFolder(), c.folder);
    EXPECT_EQ(info.GetName(), c.name);
    EXPECT_EQ(info.GetNameWithoutExtension(), c.base);
    EXPECT_EQ(info.GetExtension(), c.extension);
  }
}

// Joining turns backslashes into slashes, including those inside the file name, and drops a
// trailing separator on the folder. With an empty folder, no separator is added.
TEST(FileInfoTest, JoinsFolderAndFileNameAndConvertsToItsPath) {
  EXPECT_EQ(mrl::FileInfo("scripts/classes", "a.nut").GetPath(), "scripts/classes/a.nut");
  EXPECT_EQ(mrl::FileInfo("scripts\\classes\\", "a.nut").GetPath(), "scripts/classes/a.nut");
  EXPECT_EQ(mrl::FileInfo("", "a.nut").GetPath(), "a.nut");
  EXPECT_EQ(mrl::FileInfo("scripts", "sub\\b.nut").GetPath(), "scripts/sub/b.nut");
  mrl::FileInfo info;
  info.Set("x\\y.cfg");
  // FileInfo converts to a string reference that holds its normalized path.
  const std::string& path = info;
  EXPECT_EQ(path, "x/y.cfg");
}

// FileInfo::Exists and FileExists are true only for regular files, and FolderExists only for
// folders. Backslash paths are accepted, and a default FileInfo or an empty path gives false.
TEST_F(TempFolderTest, ExistenceTellsFilesFromFolders) {
  Touch("a/file.txt");
  const std::string file = mRoot + "/a/file.txt";
  EXPECT_TRUE(mrl::FileInfo(file).Exists());
  EXPECT_TRUE(mFiles.FileExists(file));
  EXPECT_FALSE(mFiles.FolderExists(file));
  EXPECT_TRUE(mFiles.FolderExists(mRoot + "\\a"));
  EXPECT_FALSE(mrl::FileInfo(mRoot + "/a").Exists());
  EXPECT_FALSE(mFiles.FileExists(mRoot + "/a"));
  EXPECT_FALSE(mFiles.FileExists(mRoot + "/missing.txt"));
  EXPECT_FALSE(mrl::FileInfo().Exists());
  EXPECT_FALSE(mFiles.FolderExists(""));
}

// Intermediate folders are created as needed, and creating a folder that already exists still
// returns true.
TEST_F(TempFolderTest, FolderCreateMakesParentsAndAcceptsExistingFolders) {
  const std::string nested = mRoot + "\\Tavik\\checkpoints";
  EXPECT_TRUE(mFiles.FolderCreate(nested));
  EXPECT_TRUE(fs::is_directory(mRoot + "/Tavik/checkpoints"));
  EXPECT_TRUE(mFiles.FolderCreate(nested));
}

// Touch makes blocker a regular file, so no folder can be made below it. The failure comes back as
// false and is also logged as an error.
TEST_F(TempFolderTest, FolderCreateOverAFileFailsWithAnError) {
  Touch("blocker");
  auto logger = std::make_unique<mrl::MemoryLogger>();
  mrl::MemoryLogger* log = logger.get();
  mrl::LogManager::Instance().AddLogger("FsTest", std::move(logger));
  EXPECT_FALSE(mFiles.FolderCreate(mRoot + "/blocker/sub"));
  EXPECT_TRUE(log->Contains("Unable to create folder", mrl::LOG_ERROR));
  mrl::LogManager::Instance().RemoveLogger("FsTest");
}

// The sort is by byte value, so "C.nut" comes before "a.nut". A plain file listing leaves out
// files in subfolders, and the recursive folder listing gives relative paths joined with '/'.
TEST_F(TempFolderTest, ListingsAreSortedAndSeparateFilesFromFolders) {
  for (const char* name : {"b.nut", "a.nut", "C.nut", "z/inner.nut", "m/x.nut", "m/deep/y.nut"}) Touch(name);
  EXPECT_EQ(mFiles.GetFileListing(mRoot), (Names{"C.nut", "a.nut", "b.nut"}));
  EXPECT_EQ(mFiles.GetFolderListing(mRoot), (Names{"m", "z"}));
  EXPECT_EQ(mFiles.GetFolderListing(mRoot, true), (Names{"m", "m/deep", "z"}));
}

// Within each folder, its own files come first, sorted, and then each subfolder in sorted order.
// So top.txt comes first and a/first.txt comes before a/x. A trailing slash on the root changes
// nothing, and repeated runs show the order does not depend on how the directory is iterated.
TEST_F(TempFolderTest, RecursiveFileListingListsEveryFileAlikeOnEveryRun) {
  const Names created = {"top.txt", "b/two.txt", "b/one.txt", "a/x/deep.txt", "a/first.txt", "a/x/y/deepest.txt"};
  for (const std::string& name : created) Touch(name);
  const Names expected = {"top.txt", "a/first.txt", "a/x/deep.txt", "a/x/y/deepest.txt", "b/one.txt", "b/two.txt"};
  EXPECT_EQ(mFiles.GetFileListing(mRoot, true), expected);
  EXPECT_EQ(mFiles.GetFileListing(mRoot + "/", true), expected);
  for (int run = 0; run < 5; ++run) EXPECT_EQ(mFiles.GetFileListing(mRoot, true), expected);
  // Every listed name joins back to a file that exists.
  for (const std::string& name : mFiles.GetFileListing(mRoot, true)) EXPECT_TRUE(mrl::FileInfo(mRoot, name).Exists());
}

// The link points back at mRoot, so following it would loop forever. The recursive listing skips
// it, yet the folder listing of real still names it.
TEST_F(TempFolderTest, RecursiveListingDoesNotFollowFolderLinks) {
  Touch("real/file.txt");
  fs::create_directory_symlink(mRoot, mRoot + "/real/loop");
  EXPECT_EQ(mFiles.GetFileListing(mRoot, true), (Names{"real/file.txt"}));
  EXPECT_EQ(mFiles.GetFolderListing(mRoot + "/real"), (Names{"loop"}));
}

// A folder that does not exist gives empty lists, with no failure.
TEST_F(TempFolderTest, MissingFolderListsNothing) {
  EXPECT_TRUE(mFiles.GetFileListing(mRoot + "/nothing", true).empty());
  EXPECT_TRUE(mFiles.GetFolderListing(mRoot + "/nothing").empty());
}

// The old working directory is put back before any assertion, so a failing check never leaves the
// process inside a folder that TearDown deletes. The paths are compared after canonical because
// the temporary path may pass through links.
TEST_F(TempFolderTest, WorkingDirectoryHasForwardSlashesAndNoTrailingSeparator) {
  const fs::path previous = fs::current_path();
  fs::current_path(mRoot);
  const std::string working = mFiles.GetWorkingDirectory();
  fs::current_path(previous);
  EXPECT_EQ(fs::canonical(working), fs::canonical(mRoot));
  EXPECT_NE(working.back(), '/');
  EXPECT_EQ(working.find('\\'), std::string::npos);
}

// An absolute XDG_DATA_HOME is used with its trailing slash trimmed. An unset, empty or relative
// value falls back to HOME plus "/.local/share". Both variables are restored at the end of each
// loop pass, when the ScopedEnv objects are destroyed.
TEST(FileSystemTest, LocalAppDirectoryPrefersAbsoluteXdgDataHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg-data/");
    EXPECT_EQ(mrl::FileSystem::Instance().GetLocalAppDirectory(), "/tmp/xdg-data");
  }
  // The cast lets the braced list deduce const char* for all three entries, the null one included.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/path"}) {
    ScopedEnv xdg("XDG_DATA_HOME", unusable);
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(mrl::FileSystem::Instance().GetLocalAppDirectory(), "/home/player/.local/share");
  }
}

class ResourceTableTest : public ::testing::Test {
 protected:
  // The table lives in the shared singleton, so it is cleared on both sides of every test.
  void SetUp() override { mFiles.ClearResources(); }
  void TearDown() override { mFiles.ClearResources(); }
  mrl::FileSystem& mFiles = mrl::FileSystem::Instance();
};

// The stored path comes back normalized, operator[] returns the same pointer as GetResource, and
// unknown ids, including a default Hash, give null.
TEST_F(ResourceTableTest, ResolvesIdsToFilesAndUnknownIdsToNull) {
  EXPECT_TRUE(mFiles.AddResource("SCT_Init", "scripts\\init.nut"));
  ASSERT_NE(mFiles.GetResource("SCT_Init"), nullptr);
  EXPECT_EQ(mFiles.GetResource("SCT_Init")->GetPath(), "scripts/init.nut");
  EXPECT_EQ(mFiles["SCT_Init"], mFiles.GetResource("SCT_Init"));
  EXPECT_EQ(mFiles.GetResource("SCT_Missing"), nullptr);
  EXPECT_EQ(mFiles[mrl::Hash()], nullptr);
}

// Adding an id again with the same path succeeds without a log entry. A path that differs only in
// letter case is refused with a warning that names the id, so the comparison is case-sensitive,
// and the first path and a count of one remain.
TEST_F(ResourceTableTest, FirstRegistrationOfAnIdWins) {
  auto logger = std::make_unique<mrl::MemoryLogger>();
  mrl::MemoryLogger* log = logger.get();
  mrl::LogManager::Instance().AddLogger("FsTest", std::move(logger));
  EXPECT_TRUE(mFiles.AddResource("OBJ_Box", "objects/box.xml"));
  EXPECT_TRUE(mFiles.AddResource("OBJ_Box", "objects/box.xml"));  // the same file again: no complaint
  EXPECT_TRUE(log->GetMessages().empty());
  EXPECT_FALSE(mFiles.AddResource("OBJ_Box", "objects/Box.xml"));
  EXPECT_TRUE(log->Contains("OBJ_Box", mrl::LOG_WARNING));
  EXPECT_EQ(mFiles.GetResource("OBJ_Box")->GetPath(), "objects/box.xml");
  EXPECT_EQ(mFiles.GetResourceCount(), 1u);
  mrl::LogManager::Instance().RemoveLogger("FsTest");
}

// Iteration yields the entries in the order they were added, not sorted by id.
TEST_F(ResourceTableTest, ListKeepsTheOrderOfAddition) {
  const Names ids = {"SCT_Zeta", "SCT_Alpha", "TEX_Mid"};
  for (const std::string& id : ids) mFiles.AddResource(id, id + ".file");
  Names listed;
  for (const auto& resource : mFiles) listed.push_back(resource.id.GetText());
  EXPECT_EQ(listed, ids);
}

}  // namespace

namespace {

// Read returns the whole file, or an empty string if it cannot be opened. Mode uses lstat so a
// link is not followed, and gives 0 on failure. EntryCount counts the root's direct entries, which
// reveals any leftover temporary file.
class AtomicWriteTest : public TempFolderTest {
 protected:
  std::string Read(const std::string& relative) const {
    std::ifstream file(fs::path(mRoot) / relative);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  std::string Path(const std::string& relative) const { return (fs::path(mRoot) / relative).string(); }
  static unsigned Mode(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  size_t EntryCount() const { return std::distance(fs::directory_iterator(mRoot), {}); }
};

TEST_F(AtomicWriteTest, WritesTheWholeContentOwnerOnly) {
  // With umask 0, a file created with default permissions would be open to everyone, so the 0600
  // result shows the writer sets the mode itself.
  const mode_t previous = umask(0);  // the mode must not depend on the umask
  EXPECT_TRUE(mFiles.WriteFileAtomically(Path("settings.cfg"), "first"));
  umask(previous);
  EXPECT_EQ(Read("settings.cfg"), "first");
  EXPECT_EQ(Mode(Path("settings.cfg")), 0600u);
  // A 1 MiB second write must fully replace the short first content.
  const std::string large(1 << 20, 'x');
  EXPECT_TRUE(mFiles.WriteFileAtomically(Path("settings.cfg"), large));
  EXPECT_EQ(Read("settings.cfg"), large);
  EXPECT_EQ(EntryCount(), 1u) << "no temporary file is left";
}

// window.cfg links to an existing file and dangling.cfg to a missing one. Both become regular
// files, the victim keeps "x", and the dangling target's folder is never created.
TEST_F(AtomicWriteTest, ALinkAtTheTargetIsReplacedNotFollowed) {
  Touch("victim.txt");
  fs::create_symlink(Path("victim.txt"), Path("window.cfg"));
  fs::create_symlink(Path("nowhere/file"), Path("dangling.cfg"));
  EXPECT_TRUE(mFiles.WriteFileAtomically(Path("window.cfg"), "settings"));
  EXPECT_TRUE(mFiles.WriteFileAtomically(Path("dangling.cfg"), "settings"));
  EXPECT_EQ(Read("victim.txt"), "x");
  EXPECT_FALSE(fs::is_symlink(Path("window.cfg")));
  EXPECT_EQ(Read("window.cfg"), "settings");
  EXPECT_FALSE(fs::exists(Path("nowhere")));
}

TEST_F(AtomicWriteTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  ASSERT_TRUE(mFiles.WriteFileAtomically(Path("window.cfg"), "old"));
  mrl::MemoryLogger* log = nullptr;
  {
    auto logger = std::make_unique<mrl::MemoryLogger>();
    log = logger.get();
    mrl::LogManager::Instance().AddLogger("AtomicWriteTest", std::move(logger));
  }

  // A file-size limit makes the write itself fail, whoever runs the test.
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Exceeding the size limit raises SIGXFSZ, which ends the process by default. Ignoring the
  // signal turns it into a failed write instead.
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // 16 bytes is far below the 4096-byte content, so the write fails partway through.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = mFiles.WriteFileAtomically(Path("window.cfg"), std::string(4096, 'n'));
  // The limit and the handler are restored before the expectations, so a failing check cannot
  // leave them in place.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(Read("window.cfg"), "old");
  // Only window.cfg remains, still holding "old".
  EXPECT_EQ(EntryCount(), 1u) << "the temporary file is removed";
  EXPECT_TRUE(log->Contains(Path("window.cfg"), mrl::LOG_ERROR));

  // A folder that does not exist, and one that may not be written.
  mrl::AtomicFileWriter missing(Path("no/such/window.cfg"));
  // Used directly, the writer reports its failure through GetError, which names the target path.
  EXPECT_FALSE(missing.Write("x"));
  EXPECT_NE(missing.GetError().find("no/such/window.cfg"), std::string::npos) << missing.GetError();
  // Root ignores folder permissions, so this check runs only for other users.
  if (geteuid() != 0) {
    // Removing write permission from the folder leaves no way to create a file beside the target.
    // The mode goes back to 0700 before the read and so that TearDown can delete the folder.
    ASSERT_EQ(chmod(mRoot.c_str(), 0500), 0);
    EXPECT_FALSE(mFiles.WriteFileAtomically(Path("window.cfg"), "new"));
    chmod(mRoot.c_str(), 0700);
    EXPECT_EQ(Read("window.cfg"), "old");
  }
  mrl::LogManager::Instance().RemoveLogger("AtomicWriteTest");
}

// Under umask 022, ordinary creation would give 0755, so 0700 on every level, including the parent
// data created on the way, shows each level is made owner-only. A trailing slash is accepted.
TEST_F(AtomicWriteTest, PrivateFoldersAreOwnerOnly) {
  const mode_t previous = umask(022);
  const std::string user = Path("data/Tavik");
  EXPECT_TRUE(mFiles.PrivateFolderCreate(user + "/"));
  EXPECT_TRUE(mFiles.PrivateFolderCreate(user + "/crashdumps"));
  umask(previous);
  for (const std::string& folder : {Path("data"), user, user + "/crashdumps"}) EXPECT_EQ(Mode(folder), 0700u) << folder;

  // An existing folder open to others is narrowed; a link in its place is refused.
  fs::create_directory(Path("open"));
  // perms::all is 0777. PrivateFolderCreate narrows the existing folder to 0700 and still
  // succeeds.
  fs::permissions(Path("open"), fs::perms::all);
  EXPECT_TRUE(mFiles.PrivateFolderCreate(Path("open")));
  EXPECT_EQ(Mode(Path("open")), 0700u);
  fs::create_directory_symlink(Path("open"), Path("linked"));
  // A link in the folder's place is refused even though it points to a folder, and IsLink tells it
  // apart from the real folder.
  EXPECT_FALSE(mFiles.PrivateFolderCreate(Path("linked")));
  EXPECT_TRUE(mFiles.IsLink(Path("linked")));
  EXPECT_FALSE(mFiles.IsLink(Path("open")));
}

}  // namespace
