// The main() of every GoogleTest program of the tree.
//
// ctest runs a program's cases in batches, several in one process (a
// sanitizer-instrumented process costs most of a second just to start and
// end), yet each case still starts with an empty per-user folder, as when it
// had a process to itself: run-test names the batch's home folder in
// TVK_TEST_EMPTY_HOME, and before each case everything in it is removed and
// the empty data folder made again. The paths stay the same, so folders the
// game works out once per process (the crash dump and checkpoint folders)
// stay right. Run by hand without run-test, nothing is removed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class EmptyHomeBeforeEachCase : public testing::EmptyTestEventListener {
 public:
  explicit EmptyHomeBeforeEachCase(fs::path home) : mHome(std::move(home)) {}

  void OnTestStart(const testing::TestInfo&) override {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(mHome, error)) {
      fs::remove_all(entry.path(), error);
      if (error) break;
    }
    if (!error) fs::create_directories(mHome / ".local" / "share", error);
    if (error) ADD_FAILURE() << "cannot empty the per-user folder " << mHome << ": " << error.message();
  }

 private:
  fs::path mHome;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* home = std::getenv("TVK_TEST_EMPTY_HOME");
  if (home && home[0] == '/') {
    testing::UnitTest::GetInstance()->listeners().Append(new EmptyHomeBeforeEachCase(home));
  }
  return RUN_ALL_TESTS();
}
