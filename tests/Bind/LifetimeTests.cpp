// Ownership and liveness: owned copies and their release, pools, and the
// guard against instances whose native object is gone.
#include <memory>
#include <new>

#include "ScriptFixture.h"
#include "TestBindings.h"

namespace {

// Records Token::sAlive before each test. TearDown checks that every token made during the test
// was destroyed and that the pool is empty.
class BindLifetimeTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    BindTestTypes(mVM);
    ASSERT_TRUE(bind::Table::Root(mVM).SetValue("e", &mEntity));
    mTokensBefore = Token::sAlive;
  }

  void TearDown() override {
    // Closing the machine first releases the values scripts still own, before the counts are
    // checked.
    ScriptFixture::TearDown();
    EXPECT_EQ(Token::sAlive, mTokensBefore);
    EXPECT_EQ(TokenPool::CountInUse(), 0u);
  }

  Entity mEntity;
  int mTokensBefore = 0;
};

// maketoken returns a Token by value, so the script owns a copy held in the pool. ::keep and
// ::again share it, so it goes only when both are null.
TEST_F(BindLifetimeTest, ReturnedValueIsOwnedAndReleasedAtItsLastReference) {
  ASSERT_TRUE(Run("::keep <- e.maketoken(5); ::again <- ::keep;"));
  EXPECT_EQ(Token::sAlive, mTokensBefore + 1);
  EXPECT_EQ(Eval<int>("::keep.value"), 5);
  EXPECT_EQ(TokenPool::CountInUse(), 1u);

  ASSERT_TRUE(Run("::keep = null;"));
  EXPECT_EQ(Token::sAlive, mTokensBefore + 1);  // still referenced
  ASSERT_TRUE(Run("::again = null;"));
  EXPECT_EQ(Token::sAlive, mTokensBefore);
  EXPECT_EQ(TokenPool::CountInUse(), 0u);
}

// Slots 0 and 1 go to a and b. Freeing a makes 0 the lowest free slot, so c gets it.
TEST_F(BindLifetimeTest, PoolGivesTheLowestFreeSlotFirst) {
  ASSERT_TRUE(Run("::a <- Token(1); ::b <- Token(2);"));
  EXPECT_EQ(Eval<int>("::a.slot()"), 0);
  EXPECT_EQ(Eval<int>("::b.slot()"), 1);
  ASSERT_TRUE(Run("::a = null; ::c <- Token(3);"));
  EXPECT_EQ(Eval<int>("::c.slot()"), 0);
  EXPECT_EQ(Eval<int>("::c.value"), 3);
  ASSERT_TRUE(Run("::b = null; ::c = null;"));
}

// 32 tokens fill the pool. Both a constructor and a by-value return are then refused with "no
// room", and the tokens already there stay intact.
TEST_F(BindLifetimeTest, FullPoolRefusesWithScriptError) {
  ASSERT_TRUE(Run("::all <- []; for (local i = 0; i < 32; i += 1) ::all.append(Token(i));"));
  EXPECT_EQ(TokenPool::CountInUse(), 32u);
  EXPECT_NE(RunError("local t = Token(99);").find("no room"), std::string::npos);
  EXPECT_NE(RunError("local t = e.maketoken(99);").find("no room"), std::string::npos);
  EXPECT_EQ(Eval<int>("::all[31].value"), 31);
  ASSERT_TRUE(Run("::all = null;"));
  EXPECT_EQ(TokenPool::CountInUse(), 0u);
}

// Forget before deletion marks every instance bound to the object as destroyed. That includes
// ::pos, a member reference, and ::posptr, a returned pointer into it.
TEST_F(BindLifetimeTest, ForgottenObjectRefusesCallsAndMemberAccess) {
  auto victim = std::make_unique<Entity>();
  ASSERT_TRUE(bind::Table::Root(mVM).SetValue("victim", victim.get()));
  ASSERT_TRUE(Run("::pos <- ::victim.position; ::posptr <- ::victim.getposptr();"));
  EXPECT_EQ(Eval<int>("::victim.damage(1)"), 99);

  // Forget comes before reset, while the address still belongs to the object.
  bind::Forget(victim.get());
  victim.reset();

  EXPECT_NE(RunError("::victim.damage(1);").find("destroyed"), std::string::npos);
  EXPECT_NE(RunError("local h = ::victim.health;").find("destroyed"), std::string::npos);
  EXPECT_NE(RunError("::victim.health = 1;").find("destroyed"), std::string::npos);
  EXPECT_NE(RunError("local x = ::pos.x;").find("destroyed"), std::string::npos);
  EXPECT_NE(RunError("local x = ::posptr.x;").find("destroyed"), std::string::npos);
  EXPECT_NE(RunError("e.follow(::victim);").find("destroyed"), std::string::npos);
}

// Retire marks the object stale while its memory is still valid. Even an instance made afterwards
// from the same address is refused.
TEST_F(BindLifetimeTest, RetiredObjectIsStaleForOldAndNewInstancesUntilForgotten) {
  auto victim = std::make_unique<Entity>();
  ASSERT_TRUE(bind::Table::Root(mVM).SetValue("victim", victim.get()));
  bind::Retire(victim.get());  // shut down; its memory is still there
  EXPECT_NE(RunError("::victim.damage(1);").find("destroyed"), std::string::npos);
  ASSERT_TRUE(bind::Table::Root(mVM).SetValue("again", victim.get()));
  EXPECT_NE(RunError("::again.damage(1);").find("destroyed"), std::string::npos) << "made after the retirement";

  // Forgotten before the memory goes: whatever lives at the address next
  // starts alive, and the old instances stay stale.
  bind::Forget(victim.get());
  ASSERT_TRUE(bind::Table::Root(mVM).SetValue("fresh", victim.get()));
  EXPECT_EQ(Eval<int>("::fresh.damage(1)"), 99);
  EXPECT_NE(RunError("::victim.damage(1);").find("destroyed"), std::string::npos);
  bind::Forget(victim.get());
  victim.reset();
}

// WatchedThing derives from bind::Tracked, so destroying it alone makes its instances refuse
// calls, without a Forget.
TEST_F(BindLifetimeTest, TrackedObjectGuardsItsInstancesWithoutForget) {
  auto thing = std::make_unique<WatchedThing>();
  ASSERT_TRUE(bind::Table::Root(mVM).SetValue("thing", thing.get()));
  EXPECT_EQ(Eval<int>("::thing.getvalue()"), 5);
  thing.reset();
  EXPECT_NE(RunError("::thing.getvalue();").find("destroyed"), std::string::npos);
}

// Placement new puts a second Entity at the first one's address. Because of the Forget before the
// destructor, "fresh" reads the new object while "old" stays refused.
TEST_F(BindLifetimeTest, NewObjectAtAReusedAddressIsNotConfusedWithTheOldOne) {
  alignas(Entity) unsigned char storage[sizeof(Entity)];
  auto* first = new (storage) Entity();
  ASSERT_TRUE(bind::Table::Root(mVM).SetValue("old", first));
  bind::Forget(first);
  first->~Entity();

  auto* second = new (storage) Entity();
  second->mName = "second";
  ASSERT_TRUE(bind::Table::Root(mVM).SetValue("fresh", second));
  EXPECT_EQ(Eval<std::string>("::fresh.name"), "second");
  RunError("local n = ::old.name;");
  bind::Forget(second);
  second->~Entity();
}

// ::f refers into the Segment owned by ::s. Releasing ::s destroys that Segment, and ::f then
// refuses access.
TEST_F(BindLifetimeTest, MemberReferenceOfAnOwnedValueLivesWithItsOwner) {
  ASSERT_TRUE(Run("::s <- Segment(); ::f <- ::s.from; ::f.x = 3;"));
  EXPECT_FLOAT_EQ(Eval<float>("::s.from.x"), 3);
  ASSERT_TRUE(Run("::s = null;"));
  EXPECT_NE(RunError("local x = ::f.x;").find("destroyed"), std::string::npos);
}

// The two tokens are still held as the test ends. TearDown's sAlive check fails unless closing the
// machine destroys them.
TEST_F(BindLifetimeTest, ReleasingTheMachineReleasesOwnedValues) {
  ASSERT_TRUE(Run("::kept <- Token(1); ::kept2 <- e.maketoken(2);"));
  EXPECT_EQ(Token::sAlive, mTokensBefore + 2);
  // TearDown closes the machine and checks every token is gone.
}

// The clone is a second owned Token in slot 1, and it survives the loss of ::a.
TEST_F(BindLifetimeTest, CloneOfAnOwnedValueIsAnOwnedCopyInANewSlot) {
  ASSERT_TRUE(Run("::a <- Token(4); ::b <- clone ::a; ::b.value = 9;"));
  EXPECT_EQ(Eval<int>("::a.value"), 4);
  EXPECT_EQ(Eval<int>("::b.value"), 9);
  EXPECT_EQ(Eval<int>("::b.slot()"), 1);
  EXPECT_EQ(TokenPool::CountInUse(), 2u);
  ASSERT_TRUE(Run("::a = null;"));
  EXPECT_EQ(Eval<int>("::b.value"), 9) << "the clone outlives its original";

  // A clone needs a slot like any other value.
  ASSERT_TRUE(Run("::all <- []; for (local i = 1; i < 32; i += 1) ::all.append(Token(i));"));
  EXPECT_NE(RunError("local c = clone ::b;").find("no room for another Token"), std::string::npos);
  EXPECT_EQ(TokenPool::CountInUse(), 32u);
  ASSERT_TRUE(Run("::all = null; ::b = null;"));
}

// The clone refers to the same host Entity, so its write sets victim->mHealth. After Forget, the
// clone is stale too, and cloning the stale original is refused.
TEST_F(BindLifetimeTest, CloneOfAReferenceRefersToTheSameObjectAndDiesWithIt) {
  auto victim = std::make_unique<Entity>();
  ASSERT_TRUE(bind::Table::Root(mVM).SetValue("victim", victim.get()));
  ASSERT_TRUE(Run("::other <- clone ::victim; ::other.health = 40;"));
  EXPECT_EQ(victim->mHealth, 40);
  bind::Forget(victim.get());
  victim.reset();
  EXPECT_NE(RunError("local h = ::other.health;").find("destroyed"), std::string::npos);
  EXPECT_NE(RunError("local again = clone ::victim;").find("destroyed"), std::string::npos);
}

}  // namespace
