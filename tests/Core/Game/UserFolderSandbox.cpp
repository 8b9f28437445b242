// The per-user folder is fixed while globals are built, from XDG_DATA_HOME.
// Pointing that variable at a fresh temporary folder before any other global
// of the program is built keeps these tests away from the real per-user
// folder; the folder is removed when the tests end.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class UserFolderSandbox {
 public:
  UserFolderSandbox() {
    char pattern[] = "/tmp/tvk game XXXXXX";
    if (!mkdtemp(pattern)) return;
    mPath = pattern;
    setenv("XDG_DATA_HOME", mPath.c_str(), 1);
  }
  ~UserFolderSandbox() {
    std::error_code ignored;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
  }
  UserFolderSandbox(const UserFolderSandbox&) = delete;
  UserFolderSandbox& operator=(const UserFolderSandbox&) = delete;

 private:
  std::string mPath;
};

// Built before every global of default priority, whatever the link order.
__attribute__((init_priority(101))) UserFolderSandbox sSandbox;

}  // namespace
