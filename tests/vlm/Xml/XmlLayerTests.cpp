/*
 * Exercises the vlm::xml wrapper through its public calls: building, printing and reparsing
 * documents, walking children and siblings, typed attribute and text conversion, deep copies and
 * removal, and the exceptions raised for misuse, parse errors and file errors. Documents come
 * either from direct building or from Parsed, and each file test works in a fresh temporary folder
 * from MakeTempFolder that it removes on its last line. The later tests check that the depth and
 * attribute limits are applied by a scan of the text before the parser runs. They also check that
 * this scan reads quoting, declared encodings, byte-order marks and NUL bytes the way the parser
 * does. Saving is checked to replace the target whole, to not follow a symbolic link and to leave
 * no temporary file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <string>

#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"
#include "vlm/Xml/TextConversion.h"

namespace xml = vlm::xml;

namespace {

// Names the folder after the run's random seed and the current test's name, so tests in one run
// get separate folders. Anything left there from an earlier run with the same seed and test is
// removed first, so each test starts from an empty folder.
std::filesystem::path MakeTempFolder() {
  auto folder = std::filesystem::temp_directory_path() /
                ("vlm_xml_layer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Lets a document be made from text in one expression; any parse exception passes straight to the
// caller, and the document is returned by move.
xml::Document Parsed(const std::string& text) {
  xml::Document document;
  document.Parse(text);
  return document;
}

}  // namespace

TEST(XmlDocument, BuildsPrintsAndParsesBackTheSameTree) {
  xml::Document document;
  xml::Element root = document.AppendElement("Root");
  root.SetAttribute("name", "first");
  root.SetAttribute("count", 3);
  xml::Element child = root.AppendElement("Child");
  // The text holds '<' and '&', so the round trip also shows that they are escaped when printed
  // and restored when parsed.
  child.SetText("a < b & c");

  const std::string text = document.ToString();
  EXPECT_EQ(text.find("<?xml"), std::string::npos) << "a new document has no declaration";

  xml::Document reparsed = Parsed(text);
  // Printing the reparsed tree gives the very same text, so print and parse agree byte for byte on
  // this tree.
  EXPECT_EQ(reparsed.ToString(), text);
  xml::Element readRoot = reparsed.FirstChildElement("Root");
  ASSERT_TRUE(readRoot);
  EXPECT_EQ(readRoot.GetAttribute("name"), "first");
  int count = 0;
  // The two-argument form converts into the given variable and reports success; the attribute was
  // set from the int 3 and reads back as 3.
  EXPECT_TRUE(readRoot.GetAttribute("count", count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(readRoot.FirstChildElement("Child").GetText(), "a < b & c");
}

TEST(XmlDocument, IteratesChildrenAndSiblingsByOptionalName) {
  // The root holds six nodes in this order: A, a comment, B, A, a text node and A. This lets
  // element-only walks be compared with walks over every node.
  xml::Document document = Parsed("<R><A i='1'/><!-- c --><B i='2'/><A i='3'/>text<A i='4'/></R>");
  xml::Element root = document.FirstChildElement();
  std::string all;
  // An unnamed walk visits every element child in order and skips both the comment and the text.
  for (xml::Element e = root.FirstChildElement(); e; e = e.NextSiblingElement()) all += e.GetAttribute("i");
  EXPECT_EQ(all, "1234");
  std::string onlyA;
  // A named walk skips B, so the attributes read 1, 3 and 4.
  for (xml::Element e = root.FirstChildElement("A"); e; e = e.NextSiblingElement("A")) onlyA += e.GetAttribute("i");
  EXPECT_EQ(onlyA, "134");
  EXPECT_FALSE(root.FirstChildElement("Missing"));

  int nodes = 0;
  int texts = 0;
  for (xml::Node n = root.FirstChild(); n; n = n.NextSibling()) {
    ++nodes;
    if (n.GetType() == xml::NodeType::Text) ++texts;
  }
  // Six nodes: four elements, one comment and one text.
  EXPECT_EQ(nodes, 6);
  EXPECT_EQ(texts, 1);
  // FirstChild is the first A, and its next sibling is the comment.
  EXPECT_FALSE(root.FirstChild().NextSibling().ToElement()) << "a comment is not an element";
}

TEST(XmlDocument, RequiredChildThrowsWithItsName) {
  xml::Document document = Parsed("<R/>");
  try {
    // Called on the document itself, whose only top-level element is R. The message must quote the
    // missing name.
    document.RequireFirstChildElement("Object");
    FAIL() << "no exception";
  } catch (const xml::Exception& error) {
    EXPECT_NE(std::string(error.what()).find("\"Object\""), std::string::npos) << error.what();
  }
}

TEST(XmlElement, AttributesKeepOrderAndConvertTypes) {
  xml::Document document = Parsed("<E b='2' a='x y' c='-5' d='12abc' e=''/>");
  xml::Element e = document.FirstChildElement();
  // Attributes come back in document order and are not sorted, so b comes before a.
  const std::vector<xml::Element::Attribute> expected = {{"b", "2"}, {"a", "x y"}, {"c", "-5"}, {"d", "12abc"}, {"e", ""}};
  EXPECT_EQ(e.GetAttributes(), expected);

  std::string text;
  EXPECT_TRUE(e.GetAttribute("a", text));
  EXPECT_EQ(text, "x y") << "a text attribute is taken whole";
  EXPECT_TRUE(e.HasAttribute("e"));
  EXPECT_FALSE(e.HasAttribute("z"));
  // A missing attribute reads as an empty string in the one-argument form, which cannot tell it
  // apart from e=''; only HasAttribute can.
  EXPECT_EQ(e.GetAttribute("z"), "");

  // Starts at 7 to show that each failed conversion leaves the variable untouched.
  unsigned int number = 7;
  EXPECT_FALSE(e.GetAttribute("c", number)) << "negative text into an unsigned value";
  EXPECT_FALSE(e.GetAttribute("a", number));
  EXPECT_FALSE(e.GetAttribute("z", number));
  EXPECT_EQ(number, 7u);
  // '12abc' yields 12 and the trailing letters are ignored, so this is a success rather than an
  // error.
  EXPECT_TRUE(e.GetAttribute("d", number)) << "a leading number is read as a stream reads it";
  EXPECT_EQ(number, 12u);

  // The float 2.5 is printed as '2.5' and replaces the text '2' in place.
  e.SetAttribute("b", 2.5f);
  EXPECT_EQ(e.GetAttribute("b"), "2.5");
  EXPECT_EQ(e.GetAttributes().front().name, "b") << "replacing a value keeps its place";
}

TEST(XmlElement, TextIsTheFirstChildOnlyWhenItIsText) {
  // T's first child is text, and E has no children. C's first child is the element X, so the text
  // after it is not C's text.
  xml::Document document = Parsed("<R><T>hello</T><E/><C><X/>late text</C></R>");
  xml::Element root = document.FirstChildElement();
  EXPECT_TRUE(root.FirstChildElement("T").HasText());
  EXPECT_FALSE(root.FirstChildElement("E").HasText());
  // GetText on an element without text gives an empty string, not an exception.
  EXPECT_EQ(root.FirstChildElement("E").GetText(), "");
  EXPECT_FALSE(root.FirstChildElement("C").HasText());

  xml::Element t = root.FirstChildElement("T");
  t.SetText("changed");
  EXPECT_EQ(t.GetText(), "changed");
  // After SetText, T still holds just one child: the old text node was replaced, and no second
  // node was added.
  EXPECT_EQ(t.FirstChild().NextSibling(), xml::Node()) << "setting text replaces, never adds";
  xml::Element e = root.FirstChildElement("E");
  // On E, which had no children, SetText adds the text.
  e.SetText("new");
  EXPECT_EQ(e.GetText(), "new");
}

TEST(XmlNode, CopiesDeeplyBetweenDocumentsAndRemovesChildren) {
  xml::Document source = Parsed("<R><A k='v'><B>1</B></A></R>");
  xml::Document target;
  xml::Element root = target.AppendElement("T");
  // The same A is copied twice into another document. The copies must be deep, so changing B in
  // the source afterwards leaves both copies reading '1'.
  root.AppendCopy(source.FirstChildElement().FirstChildElement("A"));
  root.AppendCopy(source.FirstChildElement().FirstChildElement("A"));
  source.FirstChildElement().FirstChildElement("A").FirstChildElement("B").SetText("changed");
  // Both sides pass through the same parse and print. The expected text's single quotes and layout
  // therefore do not affect the comparison.
  EXPECT_EQ(Parsed(target.ToString()).ToString(), Parsed("<T><A k='v'><B>1</B></A><A k='v'><B>1</B></A></T>").ToString());

  // Removing the first A leaves the second one as the first A.
  root.RemoveChild(root.FirstChildElement("A"));
  EXPECT_TRUE(root.FirstChildElement("A"));
  root.RemoveChild(root.FirstChildElement("A"));
  EXPECT_TRUE(root.NoChildren());

  xml::Element stranger = source.FirstChildElement();
  // An element of another document is no child of root, so removing it throws instead of acting.
  EXPECT_THROW(root.RemoveChild(stranger), xml::Exception);
  // A whole document cannot be copied under an element.
  EXPECT_THROW(root.AppendCopy(source), xml::Exception);
}

TEST(XmlNode, MisuseThrowsInsteadOfCrashing) {
  // A default Node is null: its type is None and it converts to no element.
  xml::Node null;
  EXPECT_EQ(null.GetType(), xml::NodeType::None);
  EXPECT_FALSE(null.ToElement());
  // Navigation and edits on a null node throw xml::Exception.
  EXPECT_THROW(null.FirstChildElement(), xml::Exception);
  EXPECT_THROW(null.AppendElement("X"), xml::Exception);
  // A default Element is null as well, and reading one of its attributes throws.
  xml::Element none;
  EXPECT_THROW(none.GetAttribute("a"), xml::Exception);

  xml::Document document = Parsed("<R>text</R>");
  xml::Node text = document.FirstChildElement().FirstChild();
  EXPECT_THROW(text.AppendElement("X"), xml::Exception) << "a text node holds no children";
}

TEST(XmlDocument, ParseErrorsCarryTheirPlaceAndLeaveTheDocumentEmpty) {
  struct Case {
    const char* text;
    int row;  // 0 where the parser cannot tell
    int column;
  };
  // In the first case, A is still open when </R> arrives at row 3, column 1. In the second, the
  // repeated attribute a is reported at column 10, where the second a begins. In the third, the
  // text ends inside a tag, no place is known and both values are 0.
  const Case cases[] = {
      {"<R>\n  <A>\n</R>", 3, 1},
      {"<R a='1' a='2'/>", 1, 10},
      {"<R>\n\n\n<", 0, 0},
  };
  for (const Case& c : cases) {
    // Starts from a document that already holds <Old/>, so a failed parse must also clear the
    // earlier content.
    xml::Document document = Parsed("<Old/>");
    try {
      document.Parse(c.text);
      ADD_FAILURE() << "parsed: " << c.text;
    } catch (const xml::Exception& error) {
      EXPECT_EQ(error.GetRow(), c.row) << c.text;
      EXPECT_EQ(error.GetColumn(), c.column) << c.text;
      // The message names a row exactly when a row is known.
      const bool mentionsRow = std::string(error.what()).find("row ") != std::string::npos;
      EXPECT_EQ(mentionsRow, c.row > 0) << error.what();
    }
    EXPECT_TRUE(document.NoChildren()) << c.text;
  }
  xml::Document empty;
  // Empty text is an error, not an empty document.
  EXPECT_THROW(empty.Parse(""), xml::Exception);
}

TEST(XmlDocument, FileErrorsNameTheFile) {
  const auto folder = MakeTempFolder();
  const std::string missing = (folder / "missing.xml").string();
  xml::Document document;
  try {
    // A load failure carries the path both in GetFile and in the message text.
    document.LoadFile(missing);
    FAIL() << "loaded a missing file";
  } catch (const xml::Exception& error) {
    EXPECT_EQ(error.GetFile(), missing);
    EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
  }

  const std::string malformed = (folder / "malformed.xml").string();
  // B is still open when </A> arrives on the second line, so the error has a row of at least 1.
  std::ofstream(malformed) << "<A>\n<B></A>";
  try {
    document.LoadFile(malformed);
    FAIL() << "loaded a malformed file";
  } catch (const xml::Exception& error) {
    EXPECT_EQ(error.GetFile(), malformed);
    EXPECT_GE(error.GetRow(), 1);
  }

  document.AppendElement("A");
  // Saving into folders that do not exist throws; SaveFile does not create them.
  EXPECT_THROW(document.SaveFile((folder / "no" / "such" / "folder.xml").string()), xml::Exception);
  std::filesystem::remove_all(folder);
}

TEST(XmlDocument, SavesAndLoadsFiles) {
  const auto folder = MakeTempFolder();
  const std::string path = (folder / "doc.xml").string();
  xml::Document document;
  document.AppendElement("Root").AppendElement("Leaf").SetText("value");
  document.SaveFile(path);

  xml::Document loaded = Parsed("<Old/>");
  // The target already holds <Old/>, which the load must drop.
  loaded.LoadFile(path);
  EXPECT_FALSE(loaded.FirstChildElement("Old")) << "loading replaces the content";
  EXPECT_EQ(loaded.FirstChildElement("Root").FirstChildElement("Leaf").GetText(), "value");
  // The loaded tree prints the same text as the tree that was saved.
  EXPECT_EQ(loaded.ToString(), document.ToString());

  // A loaded document can be moved, and the moved-to object keeps the tree.
  xml::Document moved = std::move(loaded);
  EXPECT_TRUE(moved.FirstChildElement("Root"));
  std::filesystem::remove_all(folder);
}

TEST(XmlText, ParsesOnlyWhatTheTypeHolds) {
  struct Case {
    const char* text;
    bool parses;
    long long expected;
  };
  // Leading blanks are skipped, and text after the digits is ignored. A minus sign fails even
  // after a blank, and 4294967296 fails as one past 4294967295, the largest 32-bit unsigned value.
  const Case unsignedCases[] = {{"42", true, 42},        {" 42", true, 42},   {"42abc", true, 42},
                                {"-5", false, 0},        {" -5", false, 0},   {"abc", false, 0},
                                {"", false, 0},          {"4294967295", true, 4294967295LL},
                                {"4294967296", false, 0}};
  for (const Case& c : unsignedCases) {
    // 99 marks the value as untouched when a case fails.
    unsigned int value = 99;
    EXPECT_EQ(xml::ParseText(c.text, value), c.parses) << c.text;
    EXPECT_EQ(value, c.parses ? c.expected : 99) << c.text;
  }
  int negative = 0;
  EXPECT_TRUE(xml::ParseText("-5", negative));
  EXPECT_EQ(negative, -5);
  unsigned short small = 9;
  // 70000 is above 65535, the largest 16-bit value, so parsing fails and 9 is kept.
  EXPECT_FALSE(xml::ParseText("70000", small));
  EXPECT_EQ(small, 9);
}

TEST(XmlText, NumbersIgnoreTheGlobalLocale) {
  // A locale that groups thousands and writes a decimal comma.
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The global locale is swapped for one with a decimal comma and grouped thousands. The new
  // locale takes ownership of the facet. FormatText and ParseText must still use '.' and no
  // separators.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const std::string formatted = xml::FormatText(1234.5f);
  float parsed = 0;
  const bool parses = xml::ParseText("1234.5", parsed);
  // Restored right after the two calls, so nothing else in the test runs under the comma locale.
  std::locale::global(previous);
  EXPECT_EQ(formatted, "1234.5");
  EXPECT_TRUE(parses);
  EXPECT_EQ(parsed, 1234.5f);
}

namespace {

// Writes depth copies of open, then depth copies of close. Nested(2) gives '<A><A></A></A>', and
// an empty close leaves every element unclosed.
std::string Nested(int depth, const std::string& open = "<A>", const std::string& close = "</A>") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// True only when the parse throws with the depth-limit message. Success or any other error gives
// false, so no test passes on an unrelated parse error.
bool Refused(const std::string& text) {
  xml::Document document;
  try {
    document.Parse(text);
    return false;
  } catch (const xml::Exception& error) {
    return std::string(error.what()).find("nested deeper than") != std::string::npos;
  }
}

}  // namespace

TEST(XmlDocument, NestingDeeperThanTheLimitIsRefusedBeforeParsing) {
  const int limit = xml::Document::sMaxNestingDepth;
  // Exactly the limit parses, and one level more is refused.
  EXPECT_FALSE(Refused(Nested(limit)));
  EXPECT_TRUE(Refused(Nested(limit + 1)));
  // 100,000 start tags with no end tags are counted by the scan, so the parser never has to
  // recurse that deep.
  EXPECT_TRUE(Refused(Nested(100000, "<A>", ""))) << "unclosed elements count too";
  EXPECT_TRUE(Refused(Nested(limit + 1, "<A x='1'>")));
  // Whatever the parser would still take for elements counts as well: any
  // name byte from 127 up, start tags after markup it ends at its first '>',
  // and end tags only outside quoted values.
  EXPECT_TRUE(Refused(Nested(limit + 1, "<\x7f>", "</\x7f>")));
  EXPECT_TRUE(Refused(Nested(limit + 1, "<?pi '><A>", "</A>")));
  EXPECT_TRUE(Refused(Nested(limit + 1, "<!x '><A>", "</A>")));
  EXPECT_TRUE(Refused(Nested(limit + 1, "<A x=\"</A></A>\">")));

  // What is no element start does not count: self-closed elements, end tags,
  // comments, CDATA, declarations, and '>' or '/' inside attribute values.
  const std::string deepButQuoted = Nested(limit, "<A v='a/>b'>");
  EXPECT_FALSE(Refused(deepButQuoted));
  // Each repetition adds a self-closed B, a comment and a CDATA section holding tags, and an E
  // with '>' in a value that closes at once. Even 2*limit repetitions stay at depth 2 and must not
  // be refused.
  std::string flat = "<?xml version=\"1.0\"?><!DOCTYPE R><R>";
  for (int i = 0; i < 2 * limit; ++i) flat += "<B/><!-- <C> --><![CDATA[<D>]]><E a=\"x>y\"></E>";
  flat += "</R>";
  EXPECT_FALSE(Refused(flat));
  xml::Document document;
  // The flat text also parses, and E is found as an element, so the repeated blocks were read as
  // markup rather than as text.
  document.Parse(flat);
  EXPECT_TRUE(document.FirstChildElement("R").FirstChildElement("E"));
}

// Markup that hides the parser's nesting from a scan that reads it otherwise
// than the parser does. Each block below nests one level for the parser,
// while closing tags in it could be miscounted: text the parser takes as
// one quoted value or one character.
struct HiddenNestingCase {
  // name labels the case in failure output; prefix is written once, ahead of the text Nested
  // builds from open and close.
  const char* name;
  std::string prefix, open, close;
};

// The depth the parser built: the chain of first child elements.
int ParsedDepth(const std::string& text) {
  xml::Document document;
  document.Parse(text);
  int depth = 0;
  // Follows only the first child element at each level, so siblings add nothing; parse errors
  // propagate as exceptions.
  for (xml::Element element = document.FirstChildElement(); element; element = element.FirstChildElement()) ++depth;
  return depth;
}

TEST(XmlDocument, NestingIsCountedAsTheParserReadsTheText) {
  const int limit = xml::Document::sMaxNestingDepth;
  // A declaration ahead of the elements, which the encoding cases below show makes the parser read
  // UTF-8, as the lead-byte and byte-order-mark cases need.
  const std::string utf8 = "<?xml version=\"1.0\"?>";
  const HiddenNestingCase cases[] = {
      {"end tags in a declaration's quoted value", "", "<A><?xml version=\"</A></A>\"?>", "</A>"},
      {"a declaration in capitals", "", "<A><?XML encoding='</A></A>'?>", "</A>"},
      {"an entity reaching over a quote", "", "<A x=\"&#x\"></A></A>x1;\">", "</A>"},
      {"a UTF-8 sequence taking in a quote", utf8, "<A x=\"\xc3\"></A></A>\">", "</A>"},
      {"a byte-order mark before the name", utf8, "<\xef\xbb\xbf A b=\"</A></A>\">", "</A>"},
  };
  for (const HiddenNestingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must build exactly limit levels in the parser and be refused at limit+1, so the
    // scan counts neither more nor fewer levels than the parser.
    EXPECT_EQ(ParsedDepth(c.prefix + Nested(limit, c.open, c.close)), limit);
    EXPECT_TRUE(Refused(c.prefix + Nested(limit + 1, c.open, c.close)));
  }
  // The issue's file: 200 such blocks, 400 levels for the parser.
  EXPECT_TRUE(Refused(Nested(200, "<a><?xml v='1' version=\"</a></a>\"?><a>", "</a></a>")));
}

// The first declaration outside the elements decides whether the document
// is UTF-8, where a lead byte 0xE0 takes in the "</" after it: then each
// "<a>\xE0</a>" opens one level that it never closes. The parser decides on
// the encoding name decoded and read as a C string: a character reference
// whose low byte is NUL ends it, an unknown '&' is dropped from it, and an
// empty name or one starting "UTF-8" or "UTF8" in any case means UTF-8. A
// byte-order mark makes the document UTF-8 whatever it declares.
struct EncodingCase {
  std::string declaration;
  // Whether the parser, given this prefix, takes the byte 0xE0 as a UTF-8 lead byte.
  bool readAsUtf8;
};

TEST(XmlDocument, NestingIsCountedInTheEncodingTheParserDecidesOn) {
  const int limit = xml::Document::sMaxNestingDepth;
  const char* const bom = "\xef\xbb\xbf";
  const EncodingCase cases[] = {
      {"", false},
      {"<?xml version=\"1.0\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"utf8\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", false},
      {"<?xml version=\"1.0\" encoding=\" UTF-8\"?>", false},
      {std::string(bom) + "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", true},
      // Character references to NUL, also by their low byte, end the name.
      {"<?xml version=\"1.0\" encoding=\"&#0;\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"&#x100;\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"&#0;ISO-8859-1\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"&#x;ISO-8859-1\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1&#0;\"?>", false},
      {"<?xml version=\"1.0\" encoding=\"&#x141;\"?>", false},
      {"<?xml version=\"1.0\" encoding=\"&#85;TF-8\"?>", true},
      // An unknown '&' is dropped; a known entity is decoded.
      {"<?xml version=\"1.0\" encoding=\"&UTF-8\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"&\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"U&TF8\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"&ISO-8859-1\"?>", false},
      {"<?xml version=\"1.0\" encoding=\"&amp;UTF-8\"?>", false},
      // Unquoted, nothing is decoded; the first declaration decides.
      {"<?xml version=\"1.0\" encoding=&#0; ?>", false},
      {"<?xml encoding='&#0;'?><?xml encoding='ISO-8859-1'?>", true},
      {"<?xml encoding='ISO-8859-1'?><?xml encoding='&#0;'?>", false},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.declaration);
    // Read as UTF-8, the 0xE0 byte takes in the '</' after it, so each block leaves one level open
    // and needs a closing '</a>'. Otherwise each block closes itself and needs nothing more.
    const std::string close = c.readAsUtf8 ? "</a>" : "";
    // Read as UTF-8, r plus limit-1 open a's gives limit levels. Otherwise the a's are flat
    // siblings, and the chain is r and one a, a depth of 2.
    EXPECT_EQ(ParsedDepth(c.declaration + "<r>" + Nested(limit - 1, "<a>\xe0</a>", close) + "</r>"),
              c.readAsUtf8 ? limit : 2);
    // Refusal at limit+1 blocks must happen exactly when the parser would read UTF-8.
    EXPECT_EQ(Refused(c.declaration + Nested(limit + 1, "<a>\xe0</a>", close)), c.readAsUtf8);
  }
}

// Refused by the scan, before the parser's recursion could overflow the stack.
TEST(XmlDocument, HundredThousandLevelsBehindAnEncodingReadAsUtf8AreRefused) {
  // An encoding name that a NUL reference ends counts as UTF-8, so each block here opens a level.
  EXPECT_TRUE(Refused("<?xml version=\"1.0\" encoding=\"&#0;\"?>" + Nested(100000, "<a>\xe0</a>", "")));
}

// Builds one self-closed element with count attributes; count 2 gives <E a0='0' a1='1'/>.
std::string ElementWithAttributes(int count, const std::string& name = "E") {
  std::string text = "<" + name;
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  return text + "/>";
}

// The parser's time for an element grows with the square of its attributes
// (each new one is looked up among the earlier ones): 40,000 of them take
// seconds, a few megabytes of them hours.
TEST(XmlDocument, ElementsWithMoreAttributesThanTheLimitAreRefusedBeforeParsing) {
  const int limit = xml::Document::sMaxAttributesPerElement;
  // Counts only refusals whose message names the 256-attribute limit; any other outcome gives
  // false.
  const auto refusedForAttributes = [](const std::string& text) {
    try {
      Parsed(text);
      return false;
    } catch (const xml::Exception& error) {
      return std::string(error.what()).find("more than 256 attributes") != std::string::npos;
    }
  };
  // A hundred elements, each exactly at the limit, all parse, so the limit applies per element and
  // not per document.
  std::string many = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><R>";
  for (int i = 0; i < 100; ++i) many += ElementWithAttributes(limit);
  many += "</R>";
  EXPECT_EQ(Parsed(many).FirstChildElement("R").FirstChildElement("E").GetAttributes().size(), size_t(limit));
  EXPECT_FALSE(refusedForAttributes("<E v='" + ElementWithAttributes(2 * limit, "x") + "'/>"))
      << "within a quoted value they are no attributes";
  // One attribute over the limit on a nested element is refused.
  EXPECT_TRUE(refusedForAttributes("<R>" + ElementWithAttributes(limit + 1) + "</R>"));
  EXPECT_TRUE(refusedForAttributes(ElementWithAttributes(40000)));
}

// The parser stops at a NUL byte, and so does the check; nothing after it
// is read, and a UTF-8 lead byte at the very end reads nothing beyond.
TEST(XmlDocument, TextEndsAtItsFirstNulByte) {
  // The 33-byte string keeps the NUL after </A>. The 1000 levels after it are never read, so the
  // depth is 2 (A and B) and nothing is refused.
  EXPECT_EQ(ParsedDepth(std::string("<?xml version='1.0'?><A><B/></A>\0", 33) + Nested(1000)), 2);
  xml::Document document;
  // The trailing 0xF0 lead byte has none of its following bytes, and the parse must end in an
  // exception.
  EXPECT_THROW(document.Parse("<?xml version='1.0'?><A>x\xf0"), xml::Exception);
}

TEST(XmlDocument, DeepFileIsRefusedWithItsNameAndLeavesTheDocumentEmpty) {
  const auto folder = MakeTempFolder();
  const std::string deep = (folder / "deep.xml").string();
  // 10,000 levels, far past the limit, each carrying an attribute.
  std::ofstream(deep) << Nested(10000, "<Folder name='x'>", "</Folder>");
  xml::Document document;
  // The old content shows that a refused load still leaves the document empty.
  document.AppendElement("Old");
  try {
    document.LoadFile(deep);
    FAIL() << "loaded a file nested 10000 levels deep";
  } catch (const xml::Exception& error) {
    EXPECT_EQ(error.GetFile(), deep);
    EXPECT_NE(std::string(error.what()).find(deep), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("nested deeper than 256 levels"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(document.NoChildren());

  // Windows line ends are read as the parser's own loader read them.
  const std::string crlf = (folder / "crlf.xml").string();
  // Written in binary so the \r\n pairs reach the file as they are. The error must still be on row
  // 3, with each \r\n counted as one line end.
  std::ofstream(crlf, std::ios::binary) << "<R>\r\n<A>\r\n</R>";
  try {
    document.LoadFile(crlf);
    FAIL() << "loaded a malformed file";
  } catch (const xml::Exception& error) {
    EXPECT_EQ(error.GetRow(), 3);
  }
  std::filesystem::remove_all(folder);
}

TEST(XmlDocument, SavingReplacesTheFileWholeAndNeverFollowsALink) {
  const auto folder = MakeTempFolder();
  const std::string victim = (folder / "victim.txt").string();
  const std::string path = (folder / "doc.xml").string();
  std::ofstream(victim) << "keep me";
  // doc.xml becomes a symbolic link to victim.txt, whose text the save must not touch.
  std::filesystem::create_symlink(victim, path);

  xml::Document document;
  document.AppendElement("Root");
  document.SaveFile(path);
  std::ifstream victimFile(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victimFile), {}), "keep me");
  // After the save, the path is a regular file in place of the link.
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  xml::Document loaded;
  loaded.LoadFile(path);
  EXPECT_TRUE(loaded.FirstChildElement("Root"));
  // The saved file is readable and writable by its owner only, with no other permission bits.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2) << "no temporary file is left";
  std::filesystem::remove_all(folder);
}
