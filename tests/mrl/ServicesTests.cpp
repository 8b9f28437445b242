/*
 * Tests the service registry. Services stores pointers under the hash of a key. The key is
 * TypeName<T>, the bare class name with namespaces and enclosing classes dropped, unless a
 * ServiceName<T> specialisation supplies another key. The fixture routes assertion messages into a
 * MemoryLogger, and its TearDown fails any test that leaves the registry's count changed, so each
 * test must Remove every service it Adds. A failed check inside Add or Remove does not stop the
 * call: it logs one LOG_ERROR message, which tests read back through OnlyAssertion.
 */
#include <gtest/gtest.h>

#include <string>

#include "mrl/Assert.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"

namespace shell {
// The id lets a test tell which of two registered windows the registry kept.
struct GameWindow {
  int id = 0;
};
}  // namespace shell
namespace game::detail {
struct LevelManager {};
struct GameWindow {};  // same bare name as shell::GameWindow
}  // namespace game::detail
namespace {
struct PauseSystem {};
struct Outer {
  struct Inner {};
};
template <typename T>
struct Box {};
}  // namespace
// The ServiceName specialisation changes only the registry key. TypeName still yields
// "RenamedService", as the first test checks, so the key and the type name differ for this type.
struct RenamedService {};
template <>
struct mrl::ServiceName<RenamedService> {
  static constexpr std::string_view Get() { return "CustomKey"; }
};

namespace {

TEST(TypeName, IsTheBareClassName) {
  EXPECT_EQ(mrl::TypeName<shell::GameWindow>(), "GameWindow");
  EXPECT_EQ(mrl::TypeName<game::detail::LevelManager>(), "LevelManager");
  EXPECT_EQ(mrl::TypeName<PauseSystem>(), "PauseSystem");
  EXPECT_EQ(mrl::TypeName<Outer::Inner>(), "Inner");
  EXPECT_EQ(mrl::TypeName<RenamedService>(), "RenamedService");
  // For a template, only the "Box<" prefix is checked; the spelling of the argument list is not
  // pinned.
  EXPECT_EQ(mrl::TypeName<Box<shell::GameWindow>>().substr(0, 4), "Box<");
  // TypeName must stay usable in a constant expression, or this line stops compiling.
  static_assert(mrl::TypeName<shell::GameWindow>() == "GameWindow");
}

class ServicesTest : public ::testing::Test {
 protected:
  // The logger is added before anything can assert, so the first assertion is captured. LogManager
  // takes ownership, so only a raw pointer is kept. The registry is one instance shared by all
  // tests, so the count is recorded and compared later instead of being expected to be zero.
  void SetUp() override {
    auto logger = std::make_unique<mrl::MemoryLogger>();
    mLog = logger.get();
    mrl::LogManager::Instance().AddLogger("ServicesTest", std::move(logger));
    mCountBefore = mrl::Services::Instance().Count();
  }
  void TearDown() override {
    mrl::LogManager::Instance().RemoveLogger("ServicesTest");
    // Fails a test that added a service and never removed it, or removed one it never added.
    EXPECT_EQ(mrl::Services::Instance().Count(), mCountBefore) << "a test left a service behind";
  }

  // The single assertion logged since SetUp.
  const mrl::LogMessage& OnlyAssertion() const {
    // This records a failure when other than exactly one message was logged, then returns the
    // newest message.
    EXPECT_EQ(mLog->GetMessages().size(), 1u);
    return mLog->GetMessages().back();
  }

  // Owned by LogManager; valid from SetUp until RemoveLogger runs in TearDown.
  mrl::MemoryLogger* mLog = nullptr;
  size_t mCountBefore = 0;
};

bool NamesServicesHeader(const std::string& file) {
  // Matches by suffix, so any directory prefix passes: "/src/mrl/Services.h" matches, and a name
  // shorter than the 10 characters of "Services.h" never does.
  return file.size() >= 10 && file.compare(file.size() - 10, 10, "Services.h") == 0;
}

// Because the key is the hash of the bare name, unrelated classes that share a name share one
// entry.
TEST_F(ServicesTest, KeyIsTheBareClassNameHash) {
  shell::GameWindow window;
  mrl::Services::Add(&window);
  EXPECT_EQ(mrl::Services::Get<shell::GameWindow>(), &window);
  // Another class of the same bare name reaches the same entry.
  EXPECT_EQ(static_cast<void*>(mrl::Services::Get<game::detail::GameWindow>()), static_cast<void*>(&window));
  EXPECT_EQ(mrl::Services::Get<game::detail::LevelManager>(), nullptr);
  // Find takes the raw hash, with no type involved.
  EXPECT_EQ(mrl::Services::Find(mrl::Hash("GameWindow")), static_cast<void*>(&window));
  EXPECT_EQ(mrl::Services::Find(mrl::Hash("LevelManager")), nullptr);
  mrl::Services::Remove<shell::GameWindow>();
  // A normal add, get and remove logs nothing.
  EXPECT_TRUE(mLog->GetMessages().empty());
}

TEST_F(ServicesTest, SpecialisedNameIsUsedAsKey) {
  RenamedService service;
  mrl::Services::Add(&service);
  EXPECT_EQ(mrl::Services::Get<RenamedService>(), &service);
  mrl::Services::Remove<RenamedService>();
}

TEST_F(ServicesTest, GetOfMissingOrRemovedServiceIsNullWithoutAssertion) {
  int assertsBefore = mrl::GetAssertCount();
  EXPECT_EQ(mrl::Services::Get<PauseSystem>(), nullptr);
  PauseSystem pause;
  // The same calls work through Instance() as well as through the statics.
  mrl::Services::Instance().Add<PauseSystem>(&pause);
  EXPECT_EQ(mrl::Services::Instance().Get<PauseSystem>(), &pause);
  mrl::Services::Remove<PauseSystem>();
  EXPECT_EQ(mrl::Services::Get<PauseSystem>(), nullptr);
  // A Get that finds nothing is not counted as an assertion.
  EXPECT_EQ(mrl::GetAssertCount(), assertsBefore);
}

TEST_F(ServicesTest, SecondServiceOfATypeAssertsAndFirstStays) {
  shell::GameWindow first{1}, second{2};
  mrl::Services::Add(&first);
  // The second Add of the same key asserts, and the entry keeps pointing at the first window,
  // which has id 1.
  mrl::Services::Add(&second);
  const mrl::LogMessage& message = OnlyAssertion();
  EXPECT_EQ(message.level, mrl::LOG_ERROR);
  EXPECT_NE(message.text.find("mServices.find( hash ) == mServices.end()"), std::string::npos);
  EXPECT_NE(message.text.find("Service type already exists."), std::string::npos);
  EXPECT_TRUE(NamesServicesHeader(message.file)) << message.file;
  // These expectations pin where each check sits inside Services.h (35 here, 50 and 34 below), so
  // moving those lines in the header breaks these tests.
  EXPECT_EQ(message.line, 35);
  EXPECT_EQ(mrl::Services::Get<shell::GameWindow>()->id, 1);
  mrl::Services::Remove<shell::GameWindow>();
}

TEST_F(ServicesTest, RemovingTwiceAssertsTheSecondTime) {
  PauseSystem pause;
  mrl::Services::Add(&pause);
  mrl::Services::Remove<PauseSystem>();
  EXPECT_TRUE(mLog->GetMessages().empty());
  mrl::Services::Remove<PauseSystem>();
  const mrl::LogMessage& message = OnlyAssertion();
  EXPECT_NE(message.text.find("eraseIt != mServices.end()"), std::string::npos);
  EXPECT_NE(message.text.find("Service type does not exist!"), std::string::npos);
  EXPECT_TRUE(NamesServicesHeader(message.file)) << message.file;
  EXPECT_EQ(message.line, 50);
}

TEST_F(ServicesTest, NullServiceAssertsAndIsRegisteredAllTheSame) {
  // The null pointer is still inserted: the count rises by one and Get returns the stored null.
  // The Remove is then needed to satisfy TearDown's count check.
  mrl::Services::Add<PauseSystem>(nullptr);
  const mrl::LogMessage& message = OnlyAssertion();
  EXPECT_NE(message.text.find("service"), std::string::npos);
  EXPECT_NE(message.text.find("Expression is false. Expected true."), std::string::npos);
  EXPECT_EQ(message.line, 34);
  EXPECT_EQ(mrl::Services::Instance().Count(), mCountBefore + 1);
  EXPECT_EQ(mrl::Services::Get<PauseSystem>(), nullptr);
  mrl::Services::Remove<PauseSystem>();
}

}  // namespace
