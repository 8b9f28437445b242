// Owned objects whose destruction, run by the machine's release hook of their
// instance, calls back into the machine.
#include "ScriptFixture.h"

namespace {

// Calls its script function as it is destroyed.
struct Farewell {
  static inline int sAlive = 0;
  bind::Function mOnGone;

  Farewell() { ++sAlive; }
  Farewell(const Farewell& other) : mOnGone(other.mOnGone) { ++sAlive; }
  Farewell& operator=(const Farewell&) = default;
  ~Farewell() {
    --sAlive;
    mOnGone.Execute();
  }
  void SetOnGone(const bind::Function& onGone) { mOnGone = onGone; }
};

class BindReleaseHookTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    bind::Class<Farewell>(bind::Table::Root(mVM), "Farewell").Ctor<>().Func("ongone", &Farewell::SetOnGone);
    ASSERT_TRUE(Run("::gone <- 0;"));
  }

  void TearDown() override {
    ScriptFixture::TearDown();
    EXPECT_EQ(Farewell::sAlive, 0);
  }
};

// The destructor's collection must neither free the dying instance again nor
// what it still holds (its class, the other instance waiting to go).
TEST_F(BindReleaseHookTest, DestructorRunningACollection) {
  ASSERT_TRUE(Run("local f = Farewell(); f.ongone(function() { ::gone++; collectgarbage(); }); f = null;"));
  EXPECT_EQ(Eval<int>("::gone"), 1);
  ASSERT_TRUE(Run("local a = [Farewell(), Farewell()];"
                  "foreach (f in a) f.ongone(function() { ::gone++; collectgarbage(); });"
                  "a = null;"));
  EXPECT_EQ(Eval<int>("::gone"), 3);
  EXPECT_EQ(Farewell::sAlive, 0);
}

// An instance the host keeps alive goes as the machine closes; its object's
// destructor then drops the host references of its own callback.
TEST_F(BindReleaseHookTest, InstanceHeldByTheHostGoesAsTheMachineCloses) {
  ASSERT_TRUE(Run("::kept <- [];"
                  "for (local i = 0; i < 8; i++) { local f = Farewell(); f.ongone(function() { ::gone++; }); ::kept.append(f); }"));
  bind::Table root = bind::Table::Root(mVM);
  for (int i = 0; i < 8; ++i) {
    sq_pushobject(mVM, root.GetSlot("kept").GetHandle());
    sq_pushinteger(mVM, i);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(mVM, -2)));
    HSQOBJECT held;
    sq_getstackobj(mVM, -1, &held);
    sq_addref(mVM, &held);  // left for sq_close to release
    sq_pop(mVM, 2);
  }
  ASSERT_TRUE(Run("::kept = null;"));
  EXPECT_EQ(Farewell::sAlive, 8);
}

}  // namespace
