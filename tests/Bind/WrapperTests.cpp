// Tables, functions and compiled scripts used from engine code.
#include "ScriptFixture.h"
#include "TestBindings.h"

namespace {

// Before each test, binds the test types and defines add, hurt, fail, word and where in the root
// table; every test reaches them by name.
class BindWrapperTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    BindTestTypes(mVM);
    ASSERT_TRUE(Run("function add(a, b) { return a + b; }\n"
                    "function hurt(who, amount) { who.damage(amount); return who.health; }\n"
                    "function fail() { throw \"oops\"; }\n"
                    "function word() { return \"abc\"; }\n"
                    "function where(v) { return v.x + v.y; }\n"));
  }
};

TEST_F(BindWrapperTest, FunctionCallReturnsTypedResult) {
  bind::Table root = bind::Table::Root(mVM);
  // Records the stack height so the test can check that the calls, including string results, leave
  // the VM stack as they found it.
  const SQInteger top = sq_gettop(mVM);

  int sum = 0;
  ASSERT_TRUE(bind::Function(root, "add").Evaluate(sum, 2, 3));
  EXPECT_EQ(sum, 5);

  float half = 0;
  ASSERT_TRUE(bind::Function(root, "add").Evaluate(half, 2, 0.5f));
  EXPECT_FLOAT_EQ(half, 2.5f);

  int truncated = 0;
  // Returns the same 2.5 as above, but read into an int it becomes 2.
  ASSERT_TRUE(bind::Function(root, "add").Evaluate(truncated, 2, 0.5f));
  EXPECT_EQ(truncated, 2);

  std::string text;
  // Script + joins strings, so "ab" and "cd" give "abcd".
  ASSERT_TRUE(bind::Function(root, "add").Evaluate(text, "ab", "cd"));
  EXPECT_EQ(text, "abcd");
  EXPECT_EQ(sq_gettop(mVM), top);
}

TEST_F(BindWrapperTest, FunctionArgumentsReachScriptsAsInstances) {
  Entity entity;
  int health = 0;
  // The entity goes to the script as an instance of the C++ object, so the damage of 30 shows both
  // in the returned health and in entity.mHealth.
  ASSERT_TRUE(bind::Function(bind::Table::Root(mVM), "hurt").Evaluate(health, &entity, 30));
  EXPECT_EQ(health, 70);
  EXPECT_EQ(entity.mHealth, 70);

  float sum = 0;
  // The Vec is passed by value and the script reads x + y = 1 + 2.
  ASSERT_TRUE(bind::Function(bind::Table::Root(mVM), "where").Evaluate(sum, Vec(1, 2, 0)));
  EXPECT_FLOAT_EQ(sum, 3);
}

TEST_F(BindWrapperTest, FailedCallsReportThroughTheMachineAndReturnFalse) {
  bind::Table root = bind::Table::Root(mVM);
  const SQInteger top = sq_gettop(mVM);

  EXPECT_FALSE(bind::Function(root, "fail").Execute());
  ASSERT_FALSE(mErrors.empty());
  // The thrown value reaches the fixture's error list through the VM, and Execute returns false.
  EXPECT_EQ(mErrors.back(), "oops");

  int number = 0;
  // The function runs, but its string result cannot be read as an int.
  EXPECT_FALSE(bind::Function(root, "word").Evaluate(number));  // result does not convert

  EXPECT_TRUE(bind::Function(root, "nosuchfunction").IsNull());
  EXPECT_FALSE(bind::Function(root, "nosuchfunction").Execute());
  EXPECT_EQ(sq_gettop(mVM), top);
}

TEST_F(BindWrapperTest, ArgumentOfAnUnboundClassFailsWithoutCalling) {
  struct NeverBound {
    int mValue = 0;
  };
  NeverBound value;
  int unused = 0;
  // A type without a binding must fail both as a call argument and as a table value.
  EXPECT_FALSE(bind::Function(bind::Table::Root(mVM), "add").Evaluate(unused, &value, 1));
  EXPECT_FALSE(bind::Table::Root(mVM).SetValue("x", &value));
}

TEST_F(BindWrapperTest, CompiledScriptRunsAgainAndReportsCompileErrors) {
  bind::Script script(mVM);
  // The first Run creates ::counter at 1 and the second adds 1, so the compiled script can run
  // twice and leave 2.
  ASSERT_TRUE(script.CompileString("::counter <- (\"counter\" in getroottable()) ? ::counter + 1 : 1;"));
  ASSERT_TRUE(script.Run());
  ASSERT_TRUE(script.Run());
  int counter = 0;
  ASSERT_TRUE(bind::Table::Root(mVM).GetValue("counter", counter));
  EXPECT_EQ(counter, 2);

  bind::Script broken(mVM);
  EXPECT_FALSE(broken.CompileString("local x = ;\n", "broken.nut"));
  EXPECT_FALSE(broken.IsCompiled());
  EXPECT_FALSE(broken.Run());
  ASSERT_FALSE(mCompileErrors.empty());
  // The compile error message carries the source name passed to CompileString.
  EXPECT_NE(mCompileErrors.back().find("broken.nut"), std::string::npos);

  bind::Script throwing(mVM);
  // It compiles, but throws when run, so Run returns false and reports "late".
  ASSERT_TRUE(throwing.CompileString("throw \"late\";"));
  EXPECT_FALSE(throwing.Run());
  EXPECT_EQ(mErrors.back(), "late");
}

TEST_F(BindWrapperTest, TablesHoldValuesFunctionsAndNamespaces) {
  bind::Table root = bind::Table::Root(mVM);
  // The new table stays detached until it is stored in the root as "space".
  bind::Table space(mVM);
  ASSERT_TRUE(space.SetValue("count", 5));
  ASSERT_TRUE(space.SetValue("title", "hello"));
  space.Func("twice", [](int value) { return value * 2; });
  ASSERT_TRUE(root.SetValue("space", space));

  // count 5 plus twice(4) = 8 gives 13.
  EXPECT_EQ(Eval<int>("space.count + space.twice(4)"), 13);
  EXPECT_EQ(Eval<std::string>("space.title"), "hello");
  // Calling twice without its argument must raise a script error.
  RunError("space.twice();");

  int count = 0;
  EXPECT_TRUE(root.GetTable("space").GetValue("count", count));
  EXPECT_EQ(count, 5);
  EXPECT_FALSE(space.GetValue("missing", count));
  EXPECT_TRUE(space.DeleteSlot("count"));
  EXPECT_FALSE(space.HasSlot("count"));

  // The constant table takes and returns values like any other table.
  bind::Table constants = bind::Table::Const(mVM);
  ASSERT_TRUE(constants.SetValue("LIMIT", 9));
  EXPECT_TRUE(constants.GetValue("LIMIT", count));
  EXPECT_EQ(count, 9);
}

TEST_F(BindWrapperTest, ObjectsKeepValuesAlive) {
  ASSERT_TRUE(Run("::held <- Token(4);"));
  bind::Object held = bind::Table::Root(mVM).GetSlot("held");
  // Clearing the script's slot must not free the Token while held still refers to it.
  ASSERT_TRUE(Run("::held = null;"));
  Token copy;
  ASSERT_TRUE(held.Cast(copy));
  EXPECT_EQ(copy.mValue, 4);
  Token* pointer = nullptr;
  ASSERT_TRUE(held.Cast(pointer));
  EXPECT_EQ(pointer->mValue, 4);
  // After Release, held is null.
  held.Release();
  EXPECT_TRUE(held.IsNull());
}

}  // namespace
