#include <gtest/gtest.h>

#include <string>

#include "mrl/Assert.h"
#include "mrl/Hash.h"
#include "mrl/LogManager.h"
#include "mrl/LogOnce.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto logger = std::make_unique<mrl::MemoryLogger>();
    mLog = logger.get();
    mrl::LogManager::Instance().AddLogger("Test", std::move(logger));
  }
  void TearDown() override { mrl::LogManager::Instance().RemoveLogger("Test"); }
  mrl::MemoryLogger* mLog = nullptr;
};

TEST_F(LogTest, StreamedMessageCarriesLevelTextFileAndLine) {
  mrl::LogManager::Instance() << mrl::LOG_WARNING << "value " << 42;
  mrl::LogManager::Instance().OutputMessage("here.cpp", 7);
  MRL_LOG(mrl::LOG_ERROR) << "second";
  ASSERT_EQ(mLog->GetMessages().size(), 2u);
  const auto& first = mLog->GetMessages()[0];
  EXPECT_EQ(first.level, 4);
  EXPECT_EQ(first.text, "value 42");
  EXPECT_EQ(first.file, "here.cpp");
  EXPECT_EQ(first.line, 7);
  EXPECT_EQ(mLog->GetMessages()[1].level, 8);
  EXPECT_TRUE(mLog->Contains("second", 8));
}

TEST_F(LogTest, AssertLogsExpressionAndMessageAndReturns) {
  int before = mrl::GetAssertCount();
  MRL_ASSERT(1 + 1 == 3);
  EXPECT_EQ(mrl::GetAssertCount(), before + 1);
  EXPECT_TRUE(mLog->Contains("1 + 1 == 3", 8));
  EXPECT_TRUE(mLog->Contains("Expression is false. Expected true.", 8));
}

// A cause is new once per subject until it goes away; causes compare by
// text, subjects by address.
TEST(LogOnceTest, EachCauseOfEachSubjectIsFirstOnceUntilCleared) {
  mrl::LogOnce record;
  const int first = 0, second = 0;
  const std::string cause = "missing";
  EXPECT_TRUE(record.First(&first, "missing"));
  EXPECT_FALSE(record.First(&first, cause)) << "the same text from elsewhere";
  EXPECT_TRUE(record.First(&first, "broken"));
  EXPECT_TRUE(record.First(&second, "missing"));
  EXPECT_TRUE(record.First(nullptr, "missing"));
  record.Clear(&first, "missing");
  EXPECT_TRUE(record.IsLogged(&first, "broken"));
  EXPECT_TRUE(record.First(&first, "missing")) << "back after it went away";
  record.ClearSubject(&first);
  EXPECT_FALSE(record.IsLogged(&first, "broken"));
  EXPECT_TRUE(record.IsLogged(&second, "missing"));
  EXPECT_EQ(record.Size(), 2u);
}

TEST(HashTest, EmptyTextIsZeroAndTextIsKept) {
  EXPECT_EQ(mrl::Hash().GetValue(), 0u);
  EXPECT_EQ(mrl::Hash("").GetValue(), 0u);
  mrl::Hash game("GameWindow");
  EXPECT_NE(game.GetValue(), 0u);
  EXPECT_EQ(game.GetText(), "GameWindow");
  EXPECT_EQ(game, mrl::Hash(std::string("GameWindow")));
  EXPECT_NE(game, mrl::Hash("KeyboardManager"));
  EXPECT_EQ(mrl::HashFunction<0>::Generate("abc", 3), mrl::Hash("abc").GetValue());
}

}  // namespace
