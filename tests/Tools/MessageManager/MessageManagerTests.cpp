/*
 * Checks the message manager's queue and its per-id receivers. Send queues a message that Update
 * delivers once its delay has passed, and SendNow delivers at once. Receiver records each delivery
 * as text and can run an action inside one, so tests can change the queue mid-walk. Further tests
 * cover the pause bit, level and checkpoint loads, Shutdown, and the script binding _messages.
 * TearDown takes both receivers off ids 3, 5 and 7 before the base fixture tears down.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../ScriptedServicesFixture.h"
#include "Core/PauseSystem.h"
#include "mrl/GameTime.h"

namespace tvk::test {
namespace {

// Records every delivery as "id:first:second" and runs an optional action
// from inside the delivery.
struct Receiver {
  std::vector<std::string> received;
  // Runs after the message is recorded, so inside the action the received list already holds the
  // message being delivered; the echo test counts on this.
  std::function<void()> action;

  void OnMessage(mrl::Uint32 id, const std::string& first, const std::string& second) {
    received.push_back(std::to_string(id) + ":" + first + ":" + second);
    if (action) action();
  }
  void Join(MessageManager& messages, mrl::Uint32 id) {
    messages.GetReceivers(id).Add<Receiver, &Receiver::OnMessage>(this);
  }
  void Leave(MessageManager& messages, mrl::Uint32 id) {
    messages.GetReceivers(id).Remove<Receiver, &Receiver::OnMessage>(this);
  }
};

class MessageManagerTest : public ScriptedServicesFixture {
 protected:
  // Passes the seconds as the second GameTime argument, the frame time the queue counts its delays
  // against.
  void Update(double seconds) { mMessages->Update(mrl::GameTime(0.0, seconds)); }
  void TearDown() override {
    for (Receiver* receiver : {&mFirst, &mSecond})
      for (mrl::Uint32 id : {3u, 5u, 7u}) receiver->Leave(*mMessages, id);
    ScriptedServicesFixture::TearDown();
  }

  Receiver mFirst;
  Receiver mSecond;
};

TEST_F(MessageManagerTest, DelayedMessageArrivesOnceItsDelayHasPassed) {
  mFirst.Join(*mMessages, 3);
  mMessages->Send(3, "a", "b", 0.5f);
  // 0.3 of the 0.5 delay has passed, so nothing arrives yet. The next 0.2 brings the total to 0.5
  // and delivers the message once.
  Update(0.3);
  EXPECT_TRUE(mFirst.received.empty());
  Update(0.2);
  EXPECT_EQ(mFirst.received, std::vector<std::string>{"3:a:b"});
  EXPECT_EQ(mMessages->GetQueuedCount(), 0u);
  Update(1.0);
  EXPECT_EQ(mFirst.received.size(), 1u);
}

TEST_F(MessageManagerTest, DelayZeroWaitsForTheNextUpdateAndSendNowDeliversAtOnce) {
  mFirst.Join(*mMessages, 3);
  mMessages->Send(3, "later", "", 0.0f);
  EXPECT_TRUE(mFirst.received.empty());
  mMessages->SendNow(3, "now", "x");
  EXPECT_EQ(mFirst.received, std::vector<std::string>{"3:now:x"});
  // SendNow did not use the queue, so only the delay-0 message is still waiting.
  EXPECT_EQ(mMessages->GetQueuedCount(), 1u);
  Update(0.016);
  EXPECT_EQ(mFirst.received, (std::vector<std::string>{"3:now:x", "3:later:"}));
}

TEST_F(MessageManagerTest, ReceiversHearTheirOwnIdInRegistrationOrderAndUnheardMessagesAreDropped) {
  std::vector<std::string> order;
  mFirst.action = [&] { order.push_back("first"); };
  mSecond.action = [&] { order.push_back("second"); };
  mFirst.Join(*mMessages, 7);
  mSecond.Join(*mMessages, 7);
  mSecond.Join(*mMessages, 5);
  mMessages->Send(7, "", "", 0.0f);
  // Id 9 has no receivers. The queued message is dropped at Update, the SendNow is a no-op, and
  // neither creates a receiver list, as FindReceivers shows.
  mMessages->Send(9, "nobody", "", 0.0f);
  mMessages->SendNow(9, "nobody", "");
  Update(0.01);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  // mSecond also joined id 5 but hears only the id 7 message sent here.
  EXPECT_EQ(mSecond.received, std::vector<std::string>{"7::"});
  EXPECT_EQ(mMessages->GetQueuedCount(), 0u);
  EXPECT_EQ(mMessages->FindReceivers(9), nullptr);
}

TEST_F(MessageManagerTest, DelaysDecideTheOrderAcrossFramesAndQueueOrderWithinOne) {
  mFirst.Join(*mMessages, 3);
  mMessages->Send(3, "slow", "", 0.5f);
  mMessages->Send(3, "fast", "", 0.1f);
  // After 0.2 only "fast" (0.1) is due. The next 0.4 makes 0.6 in all, so "slow" (0.5) follows a
  // frame later.
  Update(0.2);
  Update(0.4);
  EXPECT_EQ(mFirst.received, (std::vector<std::string>{"3:fast:", "3:slow:"}));

  mFirst.received.clear();
  mMessages->Send(3, "slow", "", 0.5f);
  mMessages->Send(3, "fast", "", 0.1f);
  // One 1.0 update makes both due in the same frame, so they arrive in send order.
  Update(1.0);
  EXPECT_EQ(mFirst.received, (std::vector<std::string>{"3:slow:", "3:fast:"}));
}

TEST_F(MessageManagerTest, ClearRemovesOnlyQueuedMessagesOfItsIdAndKeepsReceivers) {
  mFirst.Join(*mMessages, 5);
  mFirst.Join(*mMessages, 3);
  mMessages->Send(5, "gone", "", 0.0f);
  mMessages->Send(3, "kept", "", 0.0f);
  mMessages->Send(5, "gone too", "", 0.0f);
  // Both id 5 messages go and the id 3 one stays. Id 5 still has its receiver, so "after" is
  // delivered.
  mMessages->Clear(5);
  EXPECT_EQ(mMessages->GetQueuedCount(), 1u);
  mMessages->Send(5, "after", "", 0.0f);
  Update(0.01);
  EXPECT_EQ(mFirst.received, (std::vector<std::string>{"3:kept:", "5:after:"}));
}

TEST_F(MessageManagerTest, PauseBitStopsTheCountdownWhereItStood) {
  mFirst.Join(*mMessages, 3);
  mGame->AddUpdatable(mMessages.get());
  PauseSystem pause;
  mMessages->Send(3, "", "", 0.5f);
  // 0.3 of the 0.5 delay passes, then five paused seconds count for nothing. The first 0.1 after
  // unpausing leaves 0.1 to go, so delivery waits for the second one, showing the remaining time
  // was neither reset nor advanced.
  Tick(0.3);
  pause.set(PauseSystem::MESSAGES);
  Tick(5.0);
  EXPECT_TRUE(mFirst.received.empty());
  pause.unset(PauseSystem::MESSAGES);
  Tick(0.1);
  EXPECT_TRUE(mFirst.received.empty());
  Tick(0.1);
  EXPECT_EQ(mFirst.received.size(), 1u);
}

TEST_F(MessageManagerTest, LevelAndCheckpointLoadsEmptyTheQueueButKeepReceivers) {
  const std::vector<std::pair<const char*, std::function<void()>>> loads = {
      {"level begin-load", [&] { mLevels->OnLevelBeginLoad.Fire("intro"); }},
      {"level load", [&] { mLevels->OnLevelLoad.Fire("intro"); }},
      {"level unload", [&] { mLevels->OnLevelUnload.Fire(); }},
      {"checkpoint begin-load", [&] { mCheckpoints->OnCheckpointBeginLoad.Fire("intro", 1); }},
      {"checkpoint load", [&] { mCheckpoints->OnCheckpointLoad.Fire("intro", 1); }},
  };
  mFirst.Join(*mMessages, 3);
  for (const auto& [name, load] : loads) {
    SCOPED_TRACE(name);
    mFirst.received.clear();
    mMessages->Send(3, "old", "", 0.0f);
    // Both a due message and a 2-second one are queued, so each load must clear either kind.
    mMessages->Send(3, "old", "", 2.0f);
    load();
    EXPECT_EQ(mMessages->GetQueuedCount(), 0u);
    mMessages->Send(3, "new", "", 0.0f);
    Update(0.01);
    EXPECT_EQ(mFirst.received, std::vector<std::string>{"3:new:"});
  }
  // Shut down, the manager hears the events no more and has no receivers.
  mMessages->Send(3, "", "", 1.0f);
  mMessages->Shutdown();
  mLevels->OnLevelUnload.Fire();
  // After Shutdown the unload no longer empties the queue, so the message sent above is still
  // counted.
  EXPECT_EQ(mMessages->GetQueuedCount(), 1u);
  EXPECT_EQ(mMessages->FindReceivers(3), nullptr);
  EXPECT_TRUE(mLevels->OnLevelUnload.IsEmpty());
  EXPECT_TRUE(mCheckpoints->OnCheckpointLoad.IsEmpty());
}

// Receivers that change the queue while a queued message is delivered: the
// due message is already out of the queue, so the walk never touches a
// freed entry (the sanitizer build would report it).
TEST_F(MessageManagerTest, ReceiverChangingTheQueueDuringDeliveryLeavesTheWalkValid) {
  struct Case {
    const char* name;
    std::function<void(MessageManager&)> action;
    std::vector<std::string> heardByFirst;
    std::vector<std::string> heardBySecond;
  };
  const std::vector<Case> cases = {
      {"clears the whole queue", [](MessageManager& m) { m.ClearQueue(); }, {"3:due:"}, {}},
      {"clears its own id", [](MessageManager& m) { m.Clear(3); }, {"3:due:"}, {"5:next:"}},
      {"clears the id of the next message", [](MessageManager& m) { m.Clear(5); }, {"3:due:", "3:third:"}, {}},
      {"starts a level load", [this](MessageManager&) { mLevels->OnLevelBeginLoad.Fire("x"); }, {"3:due:"}, {}},
      {"sends one due at once", [](MessageManager& m) { m.Send(5, "sent", "", 0.0f); }, {"3:due:", "3:third:"},
       {"5:next:", "5:sent:"}},
  };
  mSecond.Join(*mMessages, 5);
  mFirst.Join(*mMessages, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mFirst.received.clear();
    mSecond.received.clear();
    mMessages->ClearQueue();
    bool acted = false;
    // The acted flag makes the action run only on the first delivery, "due", never on later ones.
    mFirst.action = [&] {
      if (acted) return;
      acted = true;
      c.action(*mMessages);
    };
    // Each case queues due (3), next (5) and third (3). The first receiver acts while "due" is
    // delivered, and the expected lists show what survives. Clear(3) removes third but not next,
    // and a delay-0 Send made there is delivered in the same Update after the queued ones.
    mMessages->Send(3, "due", "", 0.0f);
    mMessages->Send(5, "next", "", 0.0f);
    mMessages->Send(3, "third", "", 0.0f);
    Update(0.01);
    EXPECT_EQ(mFirst.received, c.heardByFirst);
    EXPECT_EQ(mSecond.received, c.heardBySecond);
    EXPECT_EQ(mMessages->GetQueuedCount(), 0u);
  }
}

TEST_F(MessageManagerTest, MessageSentByTheLastDueMessageWaitsForTheNextFrame) {
  mFirst.Join(*mMessages, 3);
  mFirst.action = [&] {
    // The echo is sent while the only due message is delivered, and it must wait for the following
    // Update.
    if (mFirst.received.size() == 1) mMessages->Send(3, "echo", "", 0.0f);
  };
  mMessages->Send(3, "only", "", 0.0f);
  Update(0.01);
  EXPECT_EQ(mFirst.received, std::vector<std::string>{"3:only:"});
  Update(0.01);
  EXPECT_EQ(mFirst.received, (std::vector<std::string>{"3:only:", "3:echo:"}));
}

class MessageManagerScriptTest : public MessageManagerTest {
 protected:
  void SetUp() override {
    MessageManagerTest::SetUp();
    // Publishes the manager to scripts as the global _messages.
    bind::Table::Root(VM()).SetValue("_messages", mMessages.get());
  }
};

TEST_F(MessageManagerScriptTest, SendAndSendNowFillMissingArgumentsWithEmptyTextsAndNoDelay) {
  mFirst.Join(*mMessages, 7);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"_messages.sendnow(7)", "7::"},
      {"_messages.sendnow(7, \"a\")", "7:a:"},
      {"_messages.sendnow(7, \"a\", \"b\")", "7:a:b"},
  };
  for (const auto& [call, expected] : cases) {
    SCOPED_TRACE(call);
    mFirst.received.clear();
    ASSERT_TRUE(RunScript(call + ";"));
    EXPECT_EQ(mFirst.received, std::vector<std::string>{expected});
  }

  mFirst.received.clear();
  // Each send queues with no delay apart from the last one, which carries a 0.5 delay. So an
  // Update of 0.01 delivers the first three, and a further 0.5 delivers the late one.
  ASSERT_TRUE(RunScript("_messages.send(7); _messages.send(7, \"a\"); _messages.send(7, \"a\", \"b\");"
                        "_messages.send(7, \"late\", \"c\", 0.5);"));
  EXPECT_TRUE(mFirst.received.empty());
  Update(0.01);
  EXPECT_EQ(mFirst.received, (std::vector<std::string>{"7::", "7:a:", "7:a:b"}));
  Update(0.5);
  EXPECT_EQ(mFirst.received.back(), "7:late:c");
}

TEST_F(MessageManagerScriptTest, WrongArgumentCountsAndClearAndEnabled) {
  mFirst.Join(*mMessages, 7);
  // Calls with too many or too few arguments return null without raising a script error, and queue
  // or deliver nothing.
  EXPECT_TRUE(Evaluate<bool>("_messages.send(7, \"a\", \"b\", 0.0, 1) == null"));
  EXPECT_TRUE(Evaluate<bool>("_messages.sendnow() == null"));
  EXPECT_EQ(mMessages->GetQueuedCount(), 0u);
  EXPECT_TRUE(mFirst.received.empty());

  // clear(7) leaves only the id 5 message queued.
  ASSERT_TRUE(RunScript("_messages.send(7); _messages.send(5); _messages.clear(7);"));
  EXPECT_EQ(mMessages->GetQueuedCount(), 1u);
  {
    LogCapture log;
    // Unlike send, clear with an extra argument is a script error; the LogCapture takes the logged
    // error.
    EXPECT_FALSE(RunScript("_messages.clear(7, 8);"));
  }

  EXPECT_TRUE(Evaluate<bool>("_messages.enabled"));
  ASSERT_TRUE(RunScript("_messages.enabled = false;"));
  // The enabled property writes straight through to the manager's mEnabled field.
  EXPECT_FALSE(mMessages->mEnabled);
}

}  // namespace
}  // namespace tvk::test
