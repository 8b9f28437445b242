/*
 * Tests the XML save and load helpers through their file entry points, the chained member reader
 * and writer, and trait specialisations for local record types. A fixture gives each test a memory
 * log and a temporary folder named after the test, so a failed file operation can be checked as
 * exactly one error line. Most reader tests wrap child elements in a Component root with Members,
 * preset a value, call LoadValue and compare, which pins down which child is chosen and when the
 * target is left unchanged. Writer tests compare against Canonical, which reparses the expected
 * text so quoting and layout do not matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "mrl/LogManager.h"
#include "vlm/Core/GameWindowSettings.h"
#include "vlm/Xml/Document.h"
#include "vlm/util/XMLTools.h"

namespace xml = vlm::xml;
namespace XT = vlm::XMLTools;

namespace {

using WindowSize = vlm::GameWindowSize;
using WindowSettings = vlm::GameWindowSettings;

// Records of the same shape as the game's maths types.
struct Vec3 {
  // Plain floats with a defaulted ==, so readback is compared exactly.
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

struct Quat {
  // w is stored first and defaults to 1, yet the writer puts W after X, Y and Z, as the writing
  // test expects.
  float w = 1, x = 0, y = 0, z = 0;
  bool operator==(const Quat&) const = default;
};

struct Box {
  // max is declared before min, so the bounding box test can show that the written order does not
  // follow storage order.
  Vec3 max;
  Vec3 min;
  bool operator==(const Box&) const = default;
};

// Signed underlying type with a negative value, so reading and writing must keep the sign; 300
// does not fit a signed char.
enum class LatchType : signed char { None = 0, Ledge = 3, Pole = -2 };

}  // namespace

// Vec3 is written as a "Vector3" element with three fields named X, Y and Z, each bound to its
// member pointer.
template <>
struct vlm::XMLTools::MemberTraits<Vec3>
    : CompoundMember<"Vector3", Field<"X", &Vec3::x>, Field<"Y", &Vec3::y>, Field<"Z", &Vec3::z>> {};
template <>
struct vlm::XMLTools::MemberTraits<Quat> : QuaternionMember<Quat> {};
// Min and max are named by member pointer, so which is written first does not depend on
// declaration order.
template <>
struct vlm::XMLTools::MemberTraits<Box> : BoundingBoxMember<&Box::min, &Box::max> {};
// Stored as a number under its own LatchType element, as the enumeration test expects.
template <>
struct vlm::XMLTools::MemberTraits<LatchType> : EnumMember<"LatchType", LatchType> {};

namespace {

// TVK_FIXTURES_DIR must be defined at compile time; the hand-written files these tests read lie in
// its xml folder.
const std::string kFixtures = std::string(TVK_FIXTURES_DIR) + "/xml/";

// Collects the log while a test runs.
class XMLToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mrl::LogManager::Instance().AddLogger("XMLToolsTest", std::make_unique<mrl::MemoryLogger>());
    // The logger is fetched back by name because the unique_ptr was moved into the manager; the
    // cast relies on this name mapping to the logger just added.
    mLog = static_cast<mrl::MemoryLogger*>(mrl::LogManager::Instance().GetLogger("XMLToolsTest"));
    // One folder per test name, so tests never share files; it is removed first in case an earlier
    // run left it behind.
    mFolder = std::filesystem::temp_directory_path() /
              ("vlm_xmltools_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override {
    mrl::LogManager::Instance().RemoveLogger("XMLToolsTest");
    std::filesystem::remove_all(mFolder);
  }
  std::string PathOf(const std::string& name) const { return (mFolder / name).string(); }
  std::string WriteFile(const std::string& name, const std::string& text) const {
    // Binary mode writes the bytes unchanged; the temporary stream is flushed and closed at the
    // end of this statement, before the path is returned, so a case can create its file inline.
    std::ofstream(PathOf(name), std::ios::binary) << text;
    return PathOf(name);
  }
  // The one error line a failed file operation leaves.
  void ExpectOneFileError(int line, const std::string& textPart) const {
    // An ASSERT here returns from this helper only, not from the calling test; the checks below
    // are then skipped.
    ASSERT_EQ(mLog->GetMessages().size(), 1u);
    const mrl::LogMessage& message = mLog->GetMessages().front();
    EXPECT_EQ(message.level, mrl::LOG_ERROR);
    EXPECT_EQ(message.file, "include/vlm/util/XMLTools");
    // Callers pass the expected line: 100 for failed loads, 87 for a failed save.
    EXPECT_EQ(message.line, line);
    EXPECT_NE(message.text.find(textPart), std::string::npos) << message.text;
  }

  mrl::MemoryLogger* mLog = nullptr;
  std::filesystem::path mFolder;
};

// A parsed element holding the given members, for the reader rules.
struct Members {
  explicit Members(const std::string& children) { document.Parse("<Component>" + children + "</Component>"); }
  // The reader is rooted at the Component element with its first member left null, as in every
  // reader test here.
  XT::MemberReader Reader() { return {nullptr, document.FirstChildElement()}; }
  xml::Document document;
};

// Parsing and printing makes expected text written with single quotes and no layout comparable to
// what a document prints.
std::string Canonical(const std::string& text) {
  xml::Document document;
  document.Parse(text);
  return document.ToString();
}

}  // namespace

TEST_F(XMLToolsTest, WindowSettingsAreWrittenAsTheirElementTreeAndReadBackEqual) {
  WindowSettings saved;
  saved.Title = "Tavik";
  saved.Style = 4;
  saved.Resolution = {1920, 1080, 32};
  saved.WindowDimensions = {800, 600, 0};
  saved.AspectRatio = 1.5f;
  ASSERT_TRUE(XT::SaveToFile(saved, PathOf("window.cfg")));

  std::ifstream file(PathOf("window.cfg"));
  std::stringstream text;
  text << file.rdbuf();
  // Only Title, Style and Resolution are written; WindowDimensions and AspectRatio do not appear,
  // and the four-space indent and final newline are part of the expected text.
  EXPECT_EQ(text.str(),
            "<GameWindowSettings>\n"
            "    <String name=\"Title\">Tavik</String>\n"
            "    <Uint32 name=\"Style\">4</Uint32>\n"
            "    <GameWindowSize name=\"Resolution\">\n"
            "        <Uint32 name=\"Width\">1920</Uint32>\n"
            "        <Uint32 name=\"Height\">1080</Uint32>\n"
            "        <Uint16 name=\"BitsPerPixel\">32</Uint16>\n"
            "    </GameWindowSize>\n"
            "</GameWindowSettings>\n");

  WindowSettings loaded;
  ASSERT_TRUE(XT::LoadFromFile(loaded, PathOf("window.cfg")));
  EXPECT_EQ(loaded.Title, saved.Title);
  EXPECT_EQ(loaded.Style, saved.Style);
  EXPECT_EQ(loaded.Resolution, saved.Resolution);
  EXPECT_EQ(loaded.WindowDimensions, WindowSettings().WindowDimensions) << "not stored, so not read";
  // Because AspectRatio is not stored, it comes back as 0 rather than 1.5.
  EXPECT_EQ(loaded.AspectRatio, 0.0f);
  EXPECT_TRUE(mLog->GetMessages().empty());
}

TEST_F(XMLToolsTest, HandEditedSettingsAreReadInAnyOrderWithExtrasIgnored) {
  WindowSettings loaded;
  ASSERT_TRUE(XT::LoadFromFile(loaded, kFixtures + "window_hand_edited.cfg"));
  EXPECT_EQ(loaded.Title, "");
  EXPECT_EQ(loaded.Style, 3u);
  // The message states that bits per pixel is absent from the fixture, so 16 is the value before
  // reading.
  EXPECT_EQ(loaded.Resolution, (WindowSize{1280, 1024, 16})) << "bits per pixel missing: unchanged";
}

TEST_F(XMLToolsTest, FailedLoadsAreLoggedReportedAndChangeNothing) {
  struct Case {
    std::string name;
    std::string path;
    std::string logged;
  };
  // Each case gives a path and a fragment the one error line must contain: the path for a missing,
  // empty or truncated file, the parser's row for malformed text, and the quoted root name when
  // GameWindowSettings is not the root.
  const Case cases[] = {
      {"missing file", PathOf("absent.cfg"), PathOf("absent.cfg")},
      {"empty file", WriteFile("empty.cfg", ""), PathOf("empty.cfg")},
      {"malformed", WriteFile("bad.cfg", "<GameWindowSettings>\n<String name=\"Title\">x</Uint32>"), "row 2"},
      {"no settings element", WriteFile("other.cfg", "<Graphics><Float32 name=\"Gamma\">1</Float32></Graphics>"),
       "\"GameWindowSettings\""},
      {"settings element not at the root", WriteFile("nested.cfg", "<A><GameWindowSettings/></A>"),
       "\"GameWindowSettings\""},
      {"malformed after a valid root", kFixtures + "window_truncated.cfg", "window_truncated.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mLog->Clear();
    WindowSettings settings;
    EXPECT_FALSE(XT::LoadFromFile(settings, c.path));
    // A failed load must leave every field at its default, even when the file begins with a valid
    // root.
    EXPECT_EQ(settings, WindowSettings());
    ExpectOneFileError(100, c.logged);
  }
}

// A declared encoding the parser reads as UTF-8 (a NUL from "&#0;" ends the
// name) makes each "<a>\xe0</a>" one level deeper; the file is refused before
// it is parsed, with a log line naming it. Ordinary encodings still load,
// their text taken byte for byte.
TEST_F(XMLToolsTest, FilesAreReadInTheirDeclaredEncodingAndRefusedWhenThatNestsTooDeep) {
  std::string lines;
  // 300 levels against the limit of 256 named in the expected message.
  for (int i = 0; i < 300; ++i) lines += "<a>\xe0</a>";
  const std::string deep = WriteFile("deep.cfg", "<?xml version=\"1.0\" encoding=\"&#0;\"?>\n<GameWindowSettings>" +
                                                      lines + "</GameWindowSettings>");
  WindowSettings settings;
  EXPECT_FALSE(XT::LoadFromFile(settings, deep));
  ExpectOneFileError(100, deep);
  EXPECT_NE(mLog->GetMessages().front().text.find("nested deeper than 256 levels"), std::string::npos);

  // Each title is expected back as the same bytes that were written, with or without a
  // declaration.
  const std::pair<std::string, std::string> declarationsAndTitles[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Tavik \xc3\xa9"},
      {"", "Tavik \xe9"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "Tavik \xe9"},
  };
  for (const auto& [declaration, title] : declarationsAndTitles) {
    SCOPED_TRACE(declaration);
    mLog->Clear();
    const std::string path = WriteFile("ordinary.cfg", declaration + "\n<GameWindowSettings><String name=\"Title\">" +
                                                           title + "</String></GameWindowSettings>");
    WindowSettings loaded;
    EXPECT_TRUE(XT::LoadFromFile(loaded, path));
    EXPECT_EQ(loaded.Title, title);
    EXPECT_TRUE(mLog->GetMessages().empty());
  }
}

// Saving into a folder that does not exist fails with one error line and creates no part of the
// path.
TEST_F(XMLToolsTest, FailedSaveIsLoggedAndReported) {
  EXPECT_FALSE(XT::SaveToFile(WindowSettings(), PathOf("no/such/folder/window.cfg")));
  ExpectOneFileError(87, "no/such/folder/window.cfg");
  EXPECT_FALSE(std::filesystem::exists(PathOf("no")));
}

TEST_F(XMLToolsTest, ComponentFilesCarryTheGivenRoot) {
  const std::string path = PathOf("light.xml");
  const float range = 12.5f;
  // The callback form writes under a root name the caller gives; SaveValue returns a writer, so
  // calls chain in order.
  ASSERT_TRUE(XT::SaveToFile("Component", path, [&](xml::Element& root) {
    XT::SaveValue(XT::SaveValue(XT::MemberWriter{nullptr, root}, "Range", range), "Enabled", true);
  }));
  float readRange = 0;
  bool enabled = false;
  ASSERT_TRUE(XT::LoadFromFile("Component", path, [&](const xml::Element& root) {
    XT::LoadValue(XT::LoadValue(XT::MemberReader{nullptr, root}, "Range", readRange), "Enabled", enabled);
  }));
  EXPECT_EQ(readRange, range);
  EXPECT_TRUE(enabled);
  // A different root name fails the load, and the FAIL inside the lambda catches any call of the
  // callback.
  EXPECT_FALSE(XT::LoadFromFile("Frustum", path, [](const xml::Element&) { FAIL() << "read the wrong root"; }));
}

// Text follows default stream output with six significant digits, so 123456789 becomes 1.23457e+08
// and one third becomes 0.333333, and those read back only within a relative 1e-5.
TEST_F(XMLToolsTest, FloatsKeepStreamFormattingAndReadBack) {
  struct Case {
    float value;
    const char* text;
    bool exact;
  };
  const Case cases[] = {
      {1.0f, "1", true},           {1e-7f, "1e-07", true},         {0.1f, "0.1", true},
      {-2.5f, "-2.5", true},       {123456789.0f, "1.23457e+08", false}, {1.0f / 3.0f, "0.333333", false},
      {1024.0f, "1024", true},     {0.0f, "0", true},
  };
  for (const Case& c : cases) {
    xml::Document document;
    XT::SaveValue(XT::MemberWriter{nullptr, document.AppendElement("C")}, "V", c.value);
    xml::Element element = document.FirstChildElement().FirstChildElement("Float32");
    EXPECT_EQ(element.GetText(), c.text);
    // A sentinel, so a read that does nothing cannot pass.
    float back = 42.0f;
    XT::LoadValue(XT::MemberReader{nullptr, document.FirstChildElement()}, "V", back);
    if (c.exact)
      EXPECT_EQ(back, c.value) << c.text;
    else
      EXPECT_NEAR(back, c.value, std::abs(c.value) * 1e-5f) << c.text;
  }
}

TEST_F(XMLToolsTest, ScalarReaderRules) {
  struct Case {
    const char* rule;
    std::string children;
    mrl::Uint32 expected;
  };
  // A case expecting kStart means the value was left alone. Together the cases say: the first
  // direct child with the matching element type and name attribute that has text is read; a match
  // without text is skipped, but text that does not parse or is out of range stops the search and
  // leaves the value unchanged.
  const mrl::Uint32 kStart = 7;
  const Case cases[] = {
      {"first match by type and name", "<Uint32 name='V'>1</Uint32><Uint32 name='V'>2</Uint32>", 1},
      {"other names skipped", "<Uint32 name='W'>1</Uint32><Uint32 name='V'>2</Uint32>", 2},
      {"name is case-sensitive", "<Uint32 name='v'>1</Uint32>", kStart},
      {"no name attribute never matches", "<Uint32>1</Uint32><Uint32 name='V'>3</Uint32>", 3},
      {"other type names skipped", "<Int32 name='V'>1</Int32><Uint16 name='V'>2</Uint16>", kStart},
      {"match without text skipped", "<Uint32 name='V'/><Uint32 name='V'>4</Uint32>", 4},
      {"match with only a child element skipped", "<Uint32 name='V'><X/></Uint32><Uint32 name='V'>5</Uint32>", 5},
      {"text that does not parse ends the search", "<Uint32 name='V'>abc</Uint32><Uint32 name='V'>6</Uint32>", kStart},
      {"negative into unsigned unchanged", "<Uint32 name='V'>-5</Uint32>", kStart},
      {"too large unchanged", "<Uint32 name='V'>4294967296</Uint32>", kStart},
      {"unknown elements ignored", "<Mystery name='V'>9</Mystery><Uint32 name='V'>8</Uint32><Other/>", 8},
      {"nested members are not children", "<Vector3 name='P'><Uint32 name='V'>1</Uint32></Vector3>", kStart},
      {"nothing at all", "", kStart},
  };
  for (const Case& c : cases) {
    Members members(c.children);
    mrl::Uint32 value = kStart;
    XT::LoadValue(members.Reader(), "V", value);
    EXPECT_EQ(value, c.expected) << c.rule;
  }
}

// Only true or false, in any letter case, is accepted; other text such as yes, 1 or no stops the
// search and keeps the start value, while an empty match is skipped for a later one.
TEST_F(XMLToolsTest, BooleanReaderRules) {
  struct Case {
    std::string children;
    bool start;
    bool expected;
  };
  const Case cases[] = {
      {"<Boolean name='B'>true</Boolean>", false, true},  {"<Boolean name='B'>TRUE</Boolean>", false, true},
      {"<Boolean name='B'>False</Boolean>", true, false}, {"<Boolean name='B'>yes</Boolean>", false, false},
      {"<Boolean name='B'>1</Boolean>", false, false},    {"<Boolean name='B'>no</Boolean>", true, true},
      {"<Boolean name='B'/><Boolean name='B'>true</Boolean>", false, true},
      {"<Boolean name='B'>maybe</Boolean><Boolean name='B'>true</Boolean>", false, false},
      {"<bool name='B'>true</bool>", false, false},
  };
  for (const Case& c : cases) {
    Members members(c.children);
    bool value = c.start;
    XT::LoadValue(members.Reader(), "B", value);
    EXPECT_EQ(value, c.expected) << c.children;
  }
  Members aiStyle("<bool name='B'>true</bool>");
  bool value = false;
  // The extra argument replaces the element type name searched for.
  XT::LoadValue(aiStyle.Reader(), "B", value, "bool");
  EXPECT_TRUE(value) << "read under its own element name";
}

// Unlike numbers, an empty String match is read as the empty string, so a later element with text
// is never reached; entities come back decoded.
TEST_F(XMLToolsTest, StringReaderRules) {
  struct Case {
    std::string children;
    std::string expected;
  };
  const Case cases[] = {
      {"<String name='S'>Velmora</String>", "Velmora"},
      {"<String name='S'></String>", ""},
      {"<String name='S'/><String name='S'>later</String>", ""},
      {"<String name='T'>other</String><String name='S'>mine</String>", "mine"},
      {"<String name='S'>a &amp; b</String>", "a & b"},
      {"<String>no name</String>", "start"},
  };
  for (const Case& c : cases) {
    Members members(c.children);
    std::string value = "start";
    XT::LoadValue(members.Reader(), "S", value);
    EXPECT_EQ(value, c.expected) << c.children;
  }
}

// A compound reads its first matching element even if empty, then each field inside by the scalar
// rules; missing fields keep their start values, and field order inside does not matter.
TEST_F(XMLToolsTest, CompoundReaderRules) {
  struct Case {
    const char* rule;
    std::string children;
    Vec3 expected;
  };
  const Vec3 kStart{7, 8, 9};
  const Case cases[] = {
      {"all fields", "<Vector3 name='P'><Float32 name='X'>1</Float32><Float32 name='Y'>2</Float32>"
                     "<Float32 name='Z'>3</Float32></Vector3>", {1, 2, 3}},
      {"missing field unchanged", "<Vector3 name='P'><Float32 name='Z'>3</Float32></Vector3>", {7, 8, 3}},
      {"first match only", "<Vector3 name='P'/><Vector3 name='P'><Float32 name='X'>1</Float32></Vector3>", kStart},
      {"field order free, first field with text wins",
       "<Vector3 name='P'><Float32 name='Y'/><Float32 name='Y'>5</Float32><Float32 name='Y'>6</Float32>"
       "<Float32 name='X'>4</Float32></Vector3>", {4, 5, 9}},
      {"other type name not read", "<Vector3f name='P'><Float32 name='X'>1</Float32></Vector3f>", kStart},
      {"field of another type not read", "<Vector3 name='P'><Int32 name='X'>1</Int32></Vector3>", kStart},
  };
  for (const Case& c : cases) {
    Members members(c.children);
    Vec3 value = kStart;
    XT::LoadValue(members.Reader(), "P", value);
    EXPECT_EQ(value, c.expected) << c.rule;
  }
}

TEST_F(XMLToolsTest, WritingAppendsAfterExistingChildrenInCallOrder) {
  xml::Document document;
  xml::Element root = document.AppendElement("Component");
  root.AppendElement("Existing");
  const Vec3 position{1, 2.5f, -3};
  const Quat rotation{0.5f, 0.1f, 0.2f, 0.3f};
  const mrl::Int32 count = -12;
  const std::string name = "door";
  // The writer appends after the existing child, in call order; a trailing argument replaces the
  // element name, and the quaternion's W is written last.
  XT::MemberWriter writer{nullptr, root};
  XT::SaveValue(XT::SaveValue(XT::SaveValue(XT::SaveValue(writer, "Position", position), "Rotation", rotation),
                              "Count", count),
                "Name", name);
  // Reused without chaining; output still follows call order.
  XT::SaveValue(writer, "Target", position, "Vector3f");
  // A string literal is written as a String element, like std::string.
  XT::SaveValue(writer, "Label", "literal");

  EXPECT_EQ(document.ToString(),
            Canonical("<Component><Existing/>"
                      "<Vector3 name='Position'><Float32 name='X'>1</Float32><Float32 name='Y'>2.5</Float32>"
                      "<Float32 name='Z'>-3</Float32></Vector3>"
                      "<Quaternion name='Rotation'><Float32 name='X'>0.1</Float32><Float32 name='Y'>0.2</Float32>"
                      "<Float32 name='Z'>0.3</Float32><Float32 name='W'>0.5</Float32></Quaternion>"
                      "<Int32 name='Count'>-12</Int32>"
                      "<String name='Name'>door</String>"
                      "<Vector3f name='Target'><Float32 name='X'>1</Float32><Float32 name='Y'>2.5</Float32>"
                      "<Float32 name='Z'>-3</Float32></Vector3f>"
                      "<String name='Label'>literal</String>"
                      "</Component>"));

  Vec3 target;
  Quat readRotation;
  // Target is found only when the same replacing name, Vector3f, is given to the reader.
  XT::LoadValue(XT::LoadValue(XT::MemberReader{nullptr, root}, "Target", target, "Vector3f"), "Rotation",
                readRotation);
  EXPECT_EQ(target, position);
  EXPECT_EQ(readRotation, rotation);
}

TEST_F(XMLToolsTest, BoundingBoxWritesMinBeforeMaxWhateverTheStorageOrder) {
  xml::Document document;
  xml::Element root = document.AppendElement("C");
  // max is {1,2,3} and min {-1,-2,-3}, so the first Float32 of the first Vector3 is min's X, -1,
  // though max comes first in storage.
  const Box box{{1, 2, 3}, {-1, -2, -3}};
  XT::SaveValue(XT::MemberWriter{nullptr, root}, "Bounds", box);
  xml::Element bounds = root.FirstChildElement("BoundingBox");
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds.FirstChildElement().GetAttribute("name"), "Min");
  EXPECT_EQ(bounds.FirstChildElement().NextSiblingElement().GetAttribute("name"), "Max");
  EXPECT_EQ(bounds.FirstChildElement("Vector3").FirstChildElement("Float32").GetText(), "-1");
  Box back;
  XT::LoadValue(XT::MemberReader{nullptr, root}, "Bounds", back);
  EXPECT_EQ(back, box);
}

TEST_F(XMLToolsTest, FieldsAloneGoIntoAnElementTheCallerHolds) {
  xml::Document document;
  xml::Element element = document.AppendElement("Vector3");
  // SaveFields writes only the field elements into the element given, without a wrapper or name
  // attribute; LoadFields reads them from there.
  XT::SaveFields(element, Vec3{4, 5, 6});
  EXPECT_EQ(document.ToString(), Canonical("<Vector3><Float32 name='X'>4</Float32><Float32 name='Y'>5</Float32>"
                                           "<Float32 name='Z'>6</Float32></Vector3>"));
  Vec3 back;
  XT::LoadFields(element, back);
  EXPECT_EQ(back, (Vec3{4, 5, 6}));
}

TEST_F(XMLToolsTest, EnumerationsAreSignedNumbersUnderTheirOwnName) {
  xml::Document document;
  xml::Element root = document.AppendElement("C");
  XT::SaveValue(XT::SaveValue(XT::MemberWriter{nullptr, root}, "A", LatchType::Ledge), "B", LatchType::Pole);
  EXPECT_EQ(document.ToString(),
            Canonical("<C><LatchType name='A'>3</LatchType><LatchType name='B'>-2</LatchType></C>"));
  struct Case {
    std::string text;
    LatchType expected;
  };
  // 300 does not fit the signed char and x does not parse, so both leave the start value None.
  const Case cases[] = {{"-2", LatchType::Pole}, {"3", LatchType::Ledge}, {"300", LatchType::None},
                        {"x", LatchType::None}};
  for (const Case& c : cases) {
    Members members("<LatchType name='L'>" + c.text + "</LatchType>");
    LatchType value = LatchType::None;
    XT::LoadValue(members.Reader(), "L", value);
    EXPECT_EQ(value, c.expected) << c.text;
  }
}

TEST_F(XMLToolsTest, StringListsJoinWithCommasAndSkipEmptyElements) {
  xml::Document document;
  xml::Element root = document.AppendElement("C");
  XT::SaveValue(XT::MemberWriter{nullptr, root}, "CollideBits", XT::StringList{{"Wall", "Door"}});
  EXPECT_EQ(root.FirstChildElement("StringList").GetText(), "Wall,Door");

  struct Case {
    std::string children;
    std::vector<std::string> expected;
  };
  // Reading splits on commas and drops the empty piece after a trailing comma but keeps one
  // between two commas; an empty element is skipped for a later one, and with none the list stays
  // unchanged.
  const Case cases[] = {
      {"<StringList name='M'>Wall,Door</StringList>", {"Wall", "Door"}},
      {"<StringList name='M'>Wall,Door,</StringList>", {"Wall", "Door"}},
      {"<StringList name='M'>ALL</StringList>", {"ALL"}},
      {"<StringList name='M'>a,,b</StringList>", {"a", "", "b"}},
      {"<StringList name='M'/><StringList name='M'>Player</StringList>", {"Player"}},
      {"<StringList name='M'/>", {"unchanged"}},
  };
  for (const Case& c : cases) {
    Members members(c.children);
    XT::StringList value{{"unchanged"}};
    XT::LoadValue(members.Reader(), "M", value);
    EXPECT_EQ(value.names, c.expected) << c.children;
  }
}

TEST_F(XMLToolsTest, NullElementsAreIgnored) {
  float value = 3;
  // Default-constructed writers, readers and elements are null; every call on them leaves the
  // values alone and logs nothing.
  XT::SaveValue(XT::MemberWriter{}, "V", value);
  XT::LoadValue(XT::MemberReader{}, "V", value);
  Vec3 vector{1, 2, 3};
  XT::SaveFields(xml::Element(), vector);
  XT::LoadFields(xml::Element(), vector);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(vector, (Vec3{1, 2, 3}));
  EXPECT_TRUE(mLog->GetMessages().empty());
}

TEST_F(XMLToolsTest, MathsTypesOfTheBaseLibrary) {
  xml::Document document;
  xml::Element root = document.AppendElement("C");
  const mrl::Vector2<float> offset{0.5f, -1};
  const mrl::Vector3<float> position{1, 2, 3};
  const mrl::Colour tint{0.25f, 0.5f, 0.75f, 1};
  // The library's vector and colour types have their own element names and field letters; Colour
  // writes R, G, B and A.
  XT::SaveValue(XT::SaveValue(XT::SaveValue(XT::MemberWriter{nullptr, root}, "Offset", offset), "Position", position),
                "Tint", tint);
  EXPECT_EQ(document.ToString(),
            Canonical("<C><Vector2 name='Offset'><Float32 name='X'>0.5</Float32><Float32 name='Y'>-1</Float32></Vector2>"
                      "<Vector3 name='Position'><Float32 name='X'>1</Float32><Float32 name='Y'>2</Float32>"
                      "<Float32 name='Z'>3</Float32></Vector3>"
                      "<Colour name='Tint'><Float32 name='R'>0.25</Float32><Float32 name='G'>0.5</Float32>"
                      "<Float32 name='B'>0.75</Float32><Float32 name='A'>1</Float32></Colour></C>"));
  mrl::Vector2<float> readOffset;
  mrl::Vector3<float> readPosition;
  mrl::Colour readTint{0, 0, 0, 0};
  XT::LoadValue(XT::LoadValue(XT::LoadValue(XT::MemberReader{nullptr, root}, "Offset", readOffset), "Position",
                              readPosition),
                "Tint", readTint);
  EXPECT_EQ(readOffset, offset);
  EXPECT_EQ(readPosition, position);
  EXPECT_EQ(readTint, tint);

  // A colour read field by field from an element with only some channels.
  Members partial("<Colour name='Glow'><Float32 name='G'>0</Float32></Colour>");
  // Only G is present, so R, B and A keep the default-constructed values, which the expected
  // result shows to be 1.
  mrl::Colour glow;
  XT::LoadFields(partial.document.FirstChildElement().FirstChildElement("Colour"), glow);
  EXPECT_EQ(glow, mrl::Colour(1, 0, 1, 1));
}
