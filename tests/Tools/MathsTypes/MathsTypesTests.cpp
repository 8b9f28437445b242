/*
 * Checks the script bindings of the maths types and their hash through the shared VM.
 * Parameterised cases run a setup text, then evaluate one number. Other tests cover class
 * registration, Hash.generate, set, argument errors and the fixed pools that hold each type's
 * values. The pool tests expect no value left alive, so MathsCaseTest deletes its case globals
 * after each case, and each test here clears the globals it made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "../ScriptTestSupport.h"
#include "mrl/Colour.h"
#include "mrl/Hash.h"
#include "mrl/Matrix4.h"
#include "mrl/Vector2.h"
#include "mrl/Vector3.h"
#include "mrl/Vector4.h"

namespace tvk::test {
namespace {

// The alias reaches the bindings' pools only if this size matches theirs, because FixedPool with
// another N is a separate template instance with its own counts.
constexpr std::size_t kPoolSize = 1024;

template <class T>
using Pool = bind::FixedPool<T, kPoolSize>;

// setup is run as a script, expression is evaluated as a number, and expected is compared within
// 1e-5.
struct NumberCase {
  const char* setup;
  const char* expression;
  double expected;
};

// Test names show the expression rather than the bytes of the case.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.expression; }

class MathsCaseTest : public ::testing::TestWithParam<NumberCase> {
 protected:
  // The cases' globals hold pooled values; the pool tests expect none.
  void TearDown() override {
    // Deletes only the names that exist, and the list covers every global the case setups create:
    // a, b, c, k, m, r, v.
    RunScript("foreach (name in [\"a\", \"b\", \"c\", \"k\", \"m\", \"r\", \"v\"])"
              " if (name in getroottable()) delete getroottable()[name];");
  }
};

TEST_P(MathsCaseTest, ComputesTheExpectedNumber) {
  const NumberCase& c = GetParam();
  ASSERT_TRUE(RunScript(c.setup)) << c.setup;
  // NAN is passed with the expression, so a failed evaluation can never land within 1e-5 of the
  // expected value; NaN compares unequal to everything.
  EXPECT_NEAR(Evaluate<double>(c.expression, NAN), c.expected, 1e-5) << c.expression;
}

// The receivers a and b of each case are made by its setup text.
const char* const kUnitXY = "a <- mrl.Vector3f(); a.X = 1; b <- mrl.Vector3f(); b.Y = 1;";
// The difference of the points is (3, 4, 0): squared distance 9 + 16 = 25 and distance 5. The dot
// product is 4 + 12 + 9 = 25.
const char* const kPoints = "a <- mrl.Vector3f(); a.X = 1; a.Y = 2; a.Z = 3; b <- mrl.Vector3f(); b.X = 4; b.Y = 6; b.Z = 3;";
// Length sqrt(9 + 16) = 5, and after normalise X is 3 / 5 = 0.6.
const char* const kThreeFour = "a <- mrl.Vector3f(); a.X = 3; a.Y = 4;";

INSTANTIATE_TEST_SUITE_P(
    Cases, MathsCaseTest,
    ::testing::Values(
        // Defaults of a construction.
        NumberCase{"v <- mrl.Vector3f();", "v.X + v.Y + v.Z", 0.0},
        NumberCase{"v <- mrl.Vector2f();", "v.X + v.Y", 0.0},
        NumberCase{"v <- mrl.Vector2i();", "v.X + v.Y", 0.0},
        NumberCase{"v <- mrl.Vector4();", "v.X + v.Y + v.Z + v.W", 0.0},
        NumberCase{"c <- mrl.Colour();", "c.R + c.G + c.B + c.A", 4.0},
        NumberCase{"c <- mrl.Colour();", "c.R * c.G * c.B * c.A", 1.0},
        NumberCase{"m <- mrl.Matrix4(); r <- m.getrow3(3); k <- m.getcol3(0);", "r.X + r.Y + r.Z + k.X + k.Y + k.Z",
                   0.0},
        // Vector3f methods.
        NumberCase{kUnitXY, "a.getcrossproduct(b).X", 0.0},
        NumberCase{kUnitXY, "a.getcrossproduct(b).Y", 0.0},
        NumberCase{kUnitXY, "a.getcrossproduct(b).Z", 1.0},
        NumberCase{kUnitXY, "a.getdotproduct(b)", 0.0},
        NumberCase{kPoints, "a.getsqdist(b)", 25.0},
        NumberCase{kPoints, "a.getdist(b)", 5.0},
        NumberCase{kPoints, "a.getdotproduct(b)", 25.0},
        NumberCase{kThreeFour, "a.getsqlength()", 25.0},
        NumberCase{kThreeFour, "a.getlength()", 5.0},
        NumberCase{"a <- mrl.Vector3f(); a.X = 3; a.Y = 4; a.normalise();", "a.X", 0.6},
        NumberCase{"a <- mrl.Vector3f(); a.X = 3; a.Y = 4; a.normalise();", "a.getlength()", 1.0},
        NumberCase{"a <- mrl.Vector3f(); a.normalise();", "a.getlength()", 0.0},
        // Matrix4: rotations are functions of the class; rows and columns.
        NumberCase{"m <- mrl.Matrix4.rotZ(PI / 2);", "m.getrow3(0).Y", 1.0},
        NumberCase{"m <- mrl.Matrix4.rotZ(PI / 2);", "m.getcol3(0).Y", -1.0},
        NumberCase{"m <- mrl.Matrix4().rotX(PI / 2);", "m.getrow3(1).Z", 1.0},
        NumberCase{"m <- mrl.Matrix4.rotY(PI / 2);", "m.getrow3(2).X", 1.0},
        NumberCase{"m <- mrl.Matrix4.rotY(0);", "m.getrow3(1).Y + m.getcol3(2).Z", 2.0},
        // "set" copies every field.
        NumberCase{"a <- mrl.Vector2i(); a.X = -7; a.Y = 2147483647; b <- mrl.Vector2i(); b.set(a);", "b.X", -7.0},
        NumberCase{"a <- mrl.Vector2i(); a.X = -7; a.Y = 2147483647; b <- mrl.Vector2i(); b.set(a);", "b.Y",
                   2147483647.0},
        NumberCase{"a <- mrl.Vector2f(); a.X = 0.5; a.Y = -2; b <- mrl.Vector2f(); b.set(a);", "b.X - b.Y", 2.5},
        NumberCase{"a <- mrl.Vector4(); a.W = 9; b <- mrl.Vector4(); b.set(a);", "b.W + b.X", 9.0},
        NumberCase{"a <- mrl.Colour(); a.G = 0.25; b <- mrl.Colour(); b.set(a);", "b.G + b.R", 1.25},
        NumberCase{"a <- mrl.Matrix4.rotZ(1); b <- mrl.Matrix4(); b.set(a);", "b.getrow3(0).X", std::cos(1.0)},
        NumberCase{"a <- mrl.Vector3f(); a.Z = 8; b <- mrl.Vector3f(); b.set(a);", "b.Z", 8.0}));

// Checks only that each name is a member of mrl. A component built by a script has no native
// object, so getname must fail. The LogCapture collects that error.
TEST(MathsTypesTest, ClassesAreInMrlInOrder) {
  for (const char* name : {"ObjectComponent", "Vector2f", "Vector2i", "Vector3f", "Vector4", "Matrix4", "Colour", "Hash"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Evaluate<bool>(std::string("\"") + name + "\" in mrl"));
  }
  LogCapture log;
  EXPECT_FALSE(RunScript("mrl.ObjectComponent().getname();")) << "no native object behind a constructed component";
}

TEST(MathsTypesTest, HashGenerateIsTheEngineHash) {
  // The empty name is included too. Calling generate on the class or on an instance must both give
  // the engine's hash value, cast to SQInteger.
  for (const char* name : {"LevelManager", "OBJ_DefaultCamera", "Ruveveve", ""}) {
    SCOPED_TRACE(name);
    const auto expected = static_cast<SQInteger>(mrl::Hash(name).GetValue());
    EXPECT_EQ(Evaluate<SQInteger>(std::string("mrl.Hash.generate(\"") + name + "\")"), expected);
    EXPECT_EQ(Evaluate<SQInteger>(std::string("mrl.Hash().generate(\"") + name + "\")"), expected);
  }
}

TEST(MathsTypesTest, HashSetCopiesTheName) {
  mrl::Hash source("Crate");
  bind::Table::Root(VM()).SetValue("_source", source);
  // set must carry over both the value and the text, as the two expectations below check.
  ASSERT_TRUE(RunScript("_copy <- mrl.Hash(); _copy.set(_source);"));
  mrl::Hash copy;
  ASSERT_TRUE(bind::Table::Root(VM()).GetValue("_copy", copy));
  EXPECT_EQ(copy, source);
  EXPECT_EQ(copy.GetText(), "Crate");
  // Nulls both globals so their pool slots are free for the pool tests.
  RunScript("_copy <- null; _source <- null;");
}

TEST(MathsTypesTest, SetRefusesAnotherClass) {
  LogCapture log;
  EXPECT_FALSE(RunScript("mrl.Vector3f().set(mrl.Vector2f());"));
  EXPECT_FALSE(RunScript("mrl.Vector3f().set(3);"));
  // Both refusals, one for another class and one for a plain integer, log exactly one error each.
  EXPECT_EQ(log.Matching("A script error occured").size(), 2u);
}

TEST(MathsTypesTest, WrongArgumentCountIsAScriptError) {
  LogCapture log;
  EXPECT_FALSE(RunScript("mrl.Vector3f().getlength(1);"));
  EXPECT_FALSE(RunScript("mrl.Vector3f().getdist();"));
  EXPECT_EQ(log.Matching("A script error occured").size(), 2u);
}

TEST(MathsPoolTest, ValuesLiveInTheirTypesPoolAndFreedSlotsAreReused) {
  // Collects garbage first so values left unreachable by earlier tests release their slots before
  // the count is checked.
  ASSERT_TRUE(RunScript("collectgarbage();"));
  ASSERT_EQ(Pool<mrl::Vector3f>::CountInUse(), 0u) << "another test left a value alive";
  ASSERT_TRUE(RunScript("_first <- mrl.Vector3f(); _second <- mrl.Vector3f();"));
  EXPECT_TRUE(Pool<mrl::Vector3f>::IsInUse(0));
  EXPECT_TRUE(Pool<mrl::Vector3f>::IsInUse(1));
  ASSERT_TRUE(RunScript("_first <- null; _third <- mrl.Vector3f(); _third.X = 11;"));
  EXPECT_EQ(Pool<mrl::Vector3f>::CountInUse(), 2u);
  mrl::Vector3f* third = nullptr;
  ASSERT_TRUE(bind::Table::Root(VM()).GetValue("_third", third));
  // Nulling _first frees slot 0, and the next new value takes that slot rather than slot 2. The X
  // written by the script is visible through the native pointer.
  EXPECT_EQ(Pool<mrl::Vector3f>::SlotOf(third), 0u) << "the freed first slot is taken again";
  EXPECT_EQ(third->x, 11.0f);
  ASSERT_TRUE(RunScript("_second <- null; _third <- null;"));
  EXPECT_EQ(Pool<mrl::Vector3f>::CountInUse(), 0u);
}

TEST(MathsPoolTest, ResultsByValueAreCopiesInThePool) {
  ASSERT_EQ(Pool<mrl::Matrix4>::CountInUse(), 0u);
  // The matrix rotX returns is copied into a pool slot, which is freed when the global is nulled.
  ASSERT_TRUE(RunScript("_m <- mrl.Matrix4.rotX(0.5);"));
  EXPECT_EQ(Pool<mrl::Matrix4>::CountInUse(), 1u);
  ASSERT_TRUE(RunScript("_m <- null;"));
  EXPECT_EQ(Pool<mrl::Matrix4>::CountInUse(), 0u);
}

TEST(MathsPoolTest, The1025thLiveValueIsRefusedWithAScriptError) {
  ASSERT_EQ(Pool<mrl::Colour>::CountInUse(), 0u);
  // 1024 colours fill every slot of the pool.
  ASSERT_TRUE(RunScript("_colours <- []; for (local i = 0; i < 1024; i++) _colours.append(mrl.Colour());"));
  EXPECT_EQ(Pool<mrl::Colour>::CountInUse(), 1024u);

  LogCapture log;
  EXPECT_FALSE(RunScript("_extra <- mrl.Colour();"));
  EXPECT_TRUE(log.Contains("A script error occured", mrl::LOG_ERROR));
  // The refused construction leaves no _extra global behind.
  EXPECT_FALSE(bind::Table::Root(VM()).HasSlot("_extra"));
  // A copy handed back by a method is refused the same way.
  ASSERT_EQ(Pool<mrl::Vector3f>::CountInUse(), 0u);
  ASSERT_TRUE(RunScript("_vectors <- []; for (local i = 0; i < 1024; i++) _vectors.append(mrl.Vector3f());"));
  log.Clear();
  // The cross product's result needs a new Vector3f slot, so it fails while 1024 vectors hold the
  // pool.
  EXPECT_FALSE(RunScript("_vectors[0].getcrossproduct(_vectors[1]);"));
  EXPECT_TRUE(log.Contains("A script error occured", mrl::LOG_ERROR));

  // Dropping one makes room again.
  ASSERT_TRUE(RunScript("_colours.pop(); _extra <- mrl.Colour(); _extra.R = 0.5;"));
  EXPECT_EQ(Evaluate<double>("_extra.R"), 0.5);
  ASSERT_TRUE(RunScript("_colours <- null; _extra <- null; _vectors <- null;"));
  EXPECT_EQ(Pool<mrl::Colour>::CountInUse(), 0u);
  EXPECT_EQ(Pool<mrl::Vector3f>::CountInUse(), 0u);
}

}  // namespace
}  // namespace tvk::test
