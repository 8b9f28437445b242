/*
 * These tests check the name tables for key codes and mouse buttons. ToString gives a value's name
 * or an empty string. ToCode and ToButton read a name back regardless of case and give 0 (NoKey or
 * NoButton) for anything they do not know. The stream operators write the name and read back one
 * whitespace-separated word. The tests walk every value, a sample of named codes, and edge inputs
 * such as padding, empty text and null.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "vlm/Input/KeyCodes.h"
#include "vlm/Input/MouseButtons.h"

using vlm::Key::Code;
using vlm::Mouse::Button;

TEST(KeyNames, EveryNamedCodeConvertsToItsNameAndBack) {
  int named = 0;
  for (int value = 0; value < vlm::Key::Count; ++value) {
    const Code code = static_cast<Code>(value);
    const std::string name = vlm::Key::ToString(code);
    if (name.empty()) continue;
    ++named;
    EXPECT_EQ(vlm::Key::ToCode(name.c_str()), code) << name;

    std::stringstream stream;
    stream << code;
    EXPECT_EQ(stream.str(), name);
    Code read = vlm::Key::NoKey;
    stream >> read;
    EXPECT_EQ(read, code) << name;
  }
  // There are 101 named codes: ten digits, 26 lowercase letters, and the 65 values from Escape 256
  // through Pause 320.
  EXPECT_EQ(named, 10 + 26 + 65);
}

TEST(KeyNames, NamesOfTheNamedRange) {
  struct Case {
    Code code;
    int value;
    const char* name;
  };
  const Case cases[] = {
      {vlm::Key::Escape, 256, "Escape"},   {vlm::Key::Menu, 265, "Menu"},
      {vlm::Key::LBracket, 266, "("},      {vlm::Key::Quote, 271, "\""},
      {vlm::Key::BackSlash, 273, "\\"},    {vlm::Key::Dash, 276, "-"},
      {vlm::Key::Space, 277, "Space"},     {vlm::Key::Back, 279, "Back"},
      {vlm::Key::Delete, 286, "Delete"},   {vlm::Key::Down, 294, "Down"},
      {vlm::Key::Numpad0, 295, "Numpad0"}, {vlm::Key::Numpad9, 304, "Numpad9"},
      {vlm::Key::F1, 305, "F1"},           {vlm::Key::F15, 319, "F15"},
      {vlm::Key::Pause, 320, "Pause"},     {vlm::Key::A, 97, "a"},
      {vlm::Key::Z, 122, "z"},             {vlm::Key::Num7, 55, "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.code), c.value) << c.name;
    EXPECT_EQ(vlm::Key::ToString(c.code), c.name);
  }
  // Gaps between the ranges have no name. So do the uppercase letter values 65-90, Count 321 and
  // -1.
  for (int value : {0, 1, 32, 47, 58, 65, 90, 96, 123, 200, 255, 321, -1})
    EXPECT_EQ(vlm::Key::ToString(static_cast<Code>(value)), "") << value;
}

TEST(KeyNames, NamesAreReadInAnyCase) {
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {"ESCAPE", 256}, {"Escape", 256}, {"escape", 256}, {"A", 97},      {"a", 97},     {"7", 55},
      {"F1", 305},     {"f15", 319},    {"f16", 0},      {" Escape", 0}, {"Escape ", 0}, {"", 0},
      {"numPAD3", 298}, {"(", 266},     {"\\", 273},     {"ab", 0},      {"!", 0},      {"PAGEUP", 281},
  };
  // Names must match exactly apart from case. Leading or trailing spaces, unknown names such as
  // f16, and extra characters such as "ab" all give 0.
  for (const Case& c : cases) EXPECT_EQ(vlm::Key::ToCode(c.name), c.expected) << '"' << c.name << '"';
  // A null name is accepted and gives NoKey rather than failing.
  EXPECT_EQ(vlm::Key::ToCode(nullptr), vlm::Key::NoKey);
}

TEST(KeyNames, StreamReadsOneWordAndUnknownWordsGiveNoKey) {
  std::istringstream stream("space  Bogus F2");
  Code first = vlm::Key::A, second = vlm::Key::A, third = vlm::Key::A, fourth = vlm::Key::A;
  // The two spaces before Bogus are skipped. The unknown word stores NoKey but leaves the stream
  // good, so F2 is still read after it.
  stream >> first >> second >> third;
  EXPECT_EQ(first, vlm::Key::Space);
  EXPECT_EQ(second, vlm::Key::NoKey);
  EXPECT_EQ(third, vlm::Key::F2);
  stream >> fourth;
  EXPECT_FALSE(stream);
  // At the end of the input the read fails and leaves the stream false, and fourth keeps its
  // earlier value A.
  EXPECT_EQ(fourth, vlm::Key::A) << "nothing read, nothing stored";
}

TEST(MouseButtonNames, EveryButtonConvertsToItsNameAndBack) {
  const char* names[] = {"Left", "Right", "Middle", "XButton1", "XButton2"};
  // Button values 1 to 5 index names[value - 1], so this array order must follow the enum.
  for (int value = 1; value <= 5; ++value) {
    const Button button = static_cast<Button>(value);
    EXPECT_EQ(vlm::Mouse::ToString(button), names[value - 1]);
    EXPECT_EQ(vlm::Mouse::ToButton(names[value - 1]), button);
    std::stringstream stream;
    stream << button;
    Button read = vlm::Mouse::NoButton;
    stream >> read;
    EXPECT_EQ(read, button);
  }
  // NoButton 0, 6 and -1 have no name.
  for (int value : {0, 6, -1}) EXPECT_EQ(vlm::Mouse::ToString(static_cast<Button>(value)), "");
}

TEST(MouseButtonNames, NamesAreReadInAnyCase) {
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {{"XBUTTON1", 4}, {"left", 1}, {"MiDdLe", 3}, {"xbutton2", 5},
                        {"", 0},         {"Left ", 0}, {"button1", 0}};
  for (const Case& c : cases) EXPECT_EQ(vlm::Mouse::ToButton(c.name), c.expected) << c.name;
  EXPECT_EQ(vlm::Mouse::ToButton(nullptr), vlm::Mouse::NoButton);
  std::istringstream stream("Wheel");
  Button read = vlm::Mouse::Left;
  stream >> read;
  // An unknown word read from a stream stores NoButton.
  EXPECT_EQ(read, vlm::Mouse::NoButton);
}
