// Argument conversions: what each parameter type takes and what it refuses.
#include "ScriptFixture.h"
#include "TestBindings.h"

namespace {

// Binds one echo function for each parameter type, plus describe, whose const Entity* parameter
// takes null.
class BindValueTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    BindTestTypes(mVM);
    bind::Table root = bind::Table::Root(mVM);
    root.Func("echoint", [](int value) { return value; });
    // The result is returned as a double so the converted unsigned value prints as a number. -5.0
    // gives 0.
    root.Func("echouint", [](unsigned value) { return static_cast<double>(value); });
    root.Func("echofloat", [](float value) { return value; });
    root.Func("echobool", [](bool value) { return value; });
    root.Func("echostring", [](const std::string& value) { return value; });
    root.Func("echotext", [](const char* value) { return std::string(value); });
    root.Func("describe", [](const Entity* entity) { return entity ? entity->mName : std::string("none"); });
    ASSERT_TRUE(root.SetValue("e", &mEntity));
  }

  Entity mEntity;
};

// One conversion case: a script expression and the text its result should print as.
struct Converted {
  const char* expression;
  const char* expected;  // the result's text
};

TEST_F(BindValueTest, ArgumentsConvertByTheRules) {
  const Converted cases[] = {
      {"echoint(7)", "7"},
      {"echoint(7.9)", "7"},          // truncated
      {"echoint(-7.9)", "-7"},        // toward zero
      {"echoint(1.0e20)", "2147483647"},  // clamped, not undefined
      {"echoint(-1.0e20)", "-2147483648"},
      {"echouint(-5.0)", "0"},
      {"echofloat(3)", "3"},
      {"echofloat(2.5)", "2.5"},
      {"echobool(null)", "false"},
      {"echobool(0)", "false"},
      {"echobool(0.0)", "false"},
      {"echobool(1)", "true"},
      {"echobool(\"\")", "true"},
      {"echobool(e)", "true"},
      {"echostring(\"abc\")", "abc"},
      {"echostring(12)", "12"},
      {"echostring(true)", "true"},
      {"echostring(null)", "(null : 0x(nil))"},
      {"echotext(34)", "34"},
  };
  for (const Converted& c : cases) {
    // Prefixing "" + makes the script turn each result into text, so every case compares as a
    // string.
    const std::string code = std::string("::__text <- \"\" + ") + c.expression + ";";
    ASSERT_TRUE(Run(code)) << c.expression << (mErrors.empty() ? "" : ": " + mErrors.back());
    std::string text;
    ASSERT_TRUE(bind::Table::Root(mVM).GetValue("__text", text));
    EXPECT_EQ(text, c.expected) << c.expression;
  }
}

// Each of these values has no conversion to the parameter's type. The error must name "parameter
// 1".
TEST_F(BindValueTest, ValuesThatDoNotConvertAreScriptErrors) {
  const char* refused[] = {
      "echoint(\"12\")", "echoint(null)",  "echoint(true)",     "echoint(e)",
      "echofloat(\"1.5\")", "echofloat([])", "echoint({})",
  };
  for (const char* expression : refused) {
    const std::string error = RunError(std::string("local r = ") + expression + ";");
    EXPECT_NE(error.find("parameter 1"), std::string::npos) << expression << ": " << error;
  }
}

// A pointer parameter takes its class, a derived class and null. Other classes, numbers, strings
// and the class object itself are refused with "expected".
TEST_F(BindValueTest, InstanceArgumentsAreCheckedAgainstTheExpectedClass) {
  EXPECT_EQ(Eval<std::string>("describe(e)"), "entity");
  EXPECT_EQ(Eval<std::string>("describe(null)"), "none");
  EXPECT_EQ(Eval<std::string>("describe(Unit())"), "entity");  // derived class accepted

  // follow takes a reference, so unlike describe it refuses null.
  const char* refused[] = {"describe(Unrelated())", "describe(Vec())", "describe(5)",
                           "describe(\"entity\")", "describe(Entity)", "e.follow(null)"};
  for (const char* expression : refused) {
    const std::string error = RunError(std::string("local r = ") + expression + ";");
    EXPECT_NE(error.find("expected"), std::string::npos) << expression << ": " << error;
  }
}

// Fake is a script class with no native part, so even with a matching member it is refused as not
// an Entity.
TEST_F(BindValueTest, ScriptInstanceOfAScriptClassIsRefused) {
  const std::string error = RunError("class Fake { mName = \"x\"; } local r = describe(Fake());");
  EXPECT_NE(error.find("expected Entity"), std::string::npos) << error;
}

}  // namespace
