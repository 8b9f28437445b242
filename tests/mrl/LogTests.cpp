/*
 * Tests the logging path, where a message is either streamed into the LogManager singleton or
 * passed to its Write method, and then reaches every logger registered by name. A MemoryLogger
 * fixture captures what arrives so the tests can check its level, text, file and line. Most tests
 * feed in texts holding controls, malformed UTF-8 and characters that reorder a line, then check
 * the LogText rules: IsPlain says whether a text is left as it is, Escape shows the other bytes as
 * \xNN (NUL as \0, and line feed, carriage return and tab as \n, \r, \t), and Lines splits
 * multi-line text. One test sends standard error to a temporary file to check that the console
 * logger writes one line per message. LogOnce records and Hash values are covered at the end.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mrl/Assert.h"
#include "mrl/Hash.h"
#include "mrl/LogManager.h"
#include "mrl/LogOnce.h"
#include "mrl/LogText.h"

namespace {

// Each test gets a fresh MemoryLogger registered under "Test". The manager takes the unique_ptr,
// so mLog is a borrowed pointer that the tests use only between SetUp and TearDown.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto logger = std::make_unique<mrl::MemoryLogger>();
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    mLog = logger.get();
    mrl::LogManager::Instance().AddLogger("Test", std::move(logger));
  }
  // The logger is removed under the same name it was added with, so it cannot collect messages
  // from a later test.
  void TearDown() override { mrl::LogManager::Instance().RemoveLogger("Test"); }
  mrl::MemoryLogger* mLog = nullptr;
};

// Streamed parts pile up in the manager until OutputMessage sends them as one message tagged with
// the given file and line; MRL_LOG does the same in one statement. The checks below fix
// LOG_WARNING at level 4 and LOG_ERROR at level 8.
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

// MRL_ASSERT on a false expression raises the global assert count, logs both the expression text
// and a fixed message at level 8, and then lets execution go on, so the checks after it still run.
TEST_F(LogTest, AssertLogsExpressionAndMessageAndReturns) {
  int before = mrl::GetAssertCount();
  MRL_ASSERT(1 + 1 == 3);
  EXPECT_EQ(mrl::GetAssertCount(), before + 1);
  EXPECT_TRUE(mLog->Contains("1 + 1 == 3", 8));
  EXPECT_TRUE(mLog->Contains("Expression is false. Expected true.", 8));
}

// What a file or a script may put into a message, and the line the log
// shows for it.
struct HostileText {
  // Shown through SCOPED_TRACE, so a failure names its case.
  const char* name;
  // Cases that hold NUL are built with std::string(pointer, length) or by appending '\0', since a
  // C string would end at the first NUL.
  std::string text;
  // When this equals text, the case must count as plain and pass unchanged.
  std::string logged;
};

// The in-memory test and the standard-error test both use this table; the function-local static is
// built on the first call. A backslash is not doubled, and well-formed multibyte UTF-8 passes
// through. Controls, malformed sequences and the listed line-reordering characters are shown byte
// by byte, while their neighbours in the code charts are kept.
const std::vector<HostileText>& HostileTexts() {
  static const std::vector<HostileText> texts = {
      {"printable ASCII", "plain ~!@#$%^&*() 0123", "plain ~!@#$%^&*() 0123"},
      {"a backslash stays", "C:\\games\\n", "C:\\games\\n"},
      {"line breaks and tab", "one\ntwo\r\nthree\tfour", "one\\ntwo\\r\\nthree\\tfour"},
      {"NUL inside the text", std::string("a\0b\0", 4), "a\\0b\\0"},
      {"escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"other C0 controls and DEL", "\x01\x08\x0b\x0c\x1f\x7f", "\\x01\\x08\\x0b\\x0c\\x1f\\x7f"},
      {"DDS FourCC quoted", std::string("DDS compression \"\n\x1b[") + '\0' + "\" is not read",
       "DDS compression \"\\n\\x1b[\\0\" is not read"},
      {"accents, CJK, emoji", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
      {"edges of UTF-8", "\xc2\xa0 \xdf\xbf \xe0\xa0\x80 \xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",
       "\xc2\xa0 \xdf\xbf \xe0\xa0\x80 \xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf"},
      {"C1 controls", "a\xc2\x85" "b\xc2\x9b" "c", "a\\xc2\\x85b\\xc2\\x9bc"},
      {"stray continuation bytes", "\x80x\xbf", "\\x80x\\xbf"},
      {"bytes that start nothing", "\xc0\xc1\xf5\xff\xfe", "\\xc0\\xc1\\xf5\\xff\\xfe"},
      {"overlong forms", "\xc0\xaf \xe0\x80\xaf \xf0\x80\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf \\xf0\\x80\\x80\\xaf"},
      {"surrogates", "\xed\xa0\x80\xed\xbf\xbf", "\\xed\\xa0\\x80\\xed\\xbf\\xbf"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"cut-off sequences", "\xe2\x82x\xf0\x9f\x98\n\xe2", "\\xe2\\x82x\\xf0\\x9f\\x98\\n\\xe2"},
      // Characters that make a viewer show the line reordered or split.
      {"bidirectional embeddings and overrides", "a\xe2\x80\xaa" "b\xe2\x80\xab" "c\xe2\x80\xac" "d\xe2\x80\xad" "e\xe2\x80\xae" "f",
       "a\\xe2\\x80\\xaab\\xe2\\x80\\xabc\\xe2\\x80\\xacd\\xe2\\x80\\xade\\xe2\\x80\\xaef"},
      {"bidirectional isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
       "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
      {"bidirectional marks", "\xe2\x80\x8e \xe2\x80\x8f \xd8\x9c", "\\xe2\\x80\\x8e \\xe2\\x80\\x8f \\xd8\\x9c"},
      {"line and paragraph separators", "one\xe2\x80\xa8two\xe2\x80\xa9three",
       "one\\xe2\\x80\\xa8two\\xe2\\x80\\xa9three"},
      {"DDS FourCC of a right-to-left override", "DDS compression \"\xe2\x80\xae" "A\" is not read",
       "DDS compression \"\\xe2\\x80\\xaeA\" is not read"},
      // Their neighbours in the code charts, and the joiners emoji need, stay.
      {"neighbours of the bidirectional controls",
       "\xd8\x9b\xd8\x9d \xe2\x80\x8d\xe2\x80\x90 \xe2\x80\xa7\xe2\x80\xaf \xe2\x81\xa5\xe2\x81\xaa \xe2\x82\xac",
       "\xd8\x9b\xd8\x9d \xe2\x80\x8d\xe2\x80\x90 \xe2\x80\xa7\xe2\x80\xaf \xe2\x81\xa5\xe2\x81\xaa \xe2\x82\xac"},
  };
  return texts;
}

// The logger is cleared before each case, so index 0 is always that case's message.
TEST_F(LogTest, EveryLoggedLineShowsControlsAndNonUtf8BytesEscaped) {
  for (const HostileText& hostile : HostileTexts()) {
    SCOPED_TRACE(hostile.name);
    mLog->Clear();
    MRL_LOG(mrl::LOG_ERROR) << hostile.text;
    ASSERT_EQ(mLog->GetMessages().size(), 1u);
    EXPECT_EQ(mLog->GetMessages()[0].text, hostile.logged);
    // This ties IsPlain to Escape: a text is plain exactly when logging leaves it unchanged.
    EXPECT_EQ(mrl::LogText::IsPlain(hostile.text), hostile.text == hostile.logged);
    // The escaped output is itself plain, so escaping a second time would change nothing.
    EXPECT_TRUE(mrl::LogText::IsPlain(hostile.logged));
  }
}

// The file field goes through the same escaping as the text. Otherwise a newline in it would start
// a line that looks like a new message with its own level prefix.
TEST_F(LogTest, TheSourceFileNameIsEscapedToo) {
  mrl::LogManager::Instance().Write({mrl::LOG_WARNING, "text", "evil\n[8] forged.cpp", 3});
  ASSERT_EQ(mLog->GetMessages().size(), 1u);
  EXPECT_EQ(mLog->GetMessages()[0].file, "evil\\n[8] forged.cpp");
  EXPECT_EQ(mLog->GetMessages()[0].line, 3);
}

// Plain text, the common case, reaches the loggers as the message it was:
// scanned, not copied.
TEST(LogSinkTest, PlainTextReachesTheLoggersUncopied) {
  // Keeps the address of each message it receives, which tells whether the manager passed on the
  // caller's object or a different one.
  class AddressLogger : public mrl::ILogger {
   public:
    void Write(const mrl::LogMessage& message) override { mSeen.push_back(&message); }
    std::vector<const mrl::LogMessage*> mSeen;
  };
  auto owned = std::make_unique<AddressLogger>();
  AddressLogger* logger = owned.get();
  mrl::LogManager::Instance().AddLogger("Address", std::move(owned));
  const mrl::LogMessage plain{mrl::LOG_INFO, "caf\xc3\xa9 \xe6\x97\xa5 plain", "here.cpp", 1};
  const mrl::LogMessage hostile{mrl::LOG_INFO, "two\nlines", "here.cpp", 2};
  mrl::LogManager::Instance().Write(plain);
  mrl::LogManager::Instance().Write(hostile);
  // The addresses are copied before RemoveLogger, because the logger object belongs to the manager
  // and the pointer is not used after removal.
  const std::vector<const mrl::LogMessage*> seen = logger->mSeen;
  mrl::LogManager::Instance().RemoveLogger("Address");
  ASSERT_EQ(seen.size(), 2u);
  // Plain text arrives as the caller's own object.
  EXPECT_EQ(seen[0], &plain);
  // Text that needs escaping arrives as a different object that holds the escaped text.
  EXPECT_NE(seen[1], &hostile) << "an escaped copy";
}

// Lines splits on '\n', drops a '\r' that comes right before it, and skips empty pieces. For
// example, "0(1) : error one\r\n0(2) : error two\r\n" gives two lines without the '\r', while
// "a\rb\n" keeps its lone '\r'.
TEST(LogTextTest, LinesSplitAtLineFeedsAndLeaveOutEmptyOnes) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(mrl::LogText::Lines("\nCALLSTACK\n"), Lines({"CALLSTACK"}));
  EXPECT_EQ(mrl::LogText::Lines("0(1) : error one\r\n0(2) : error two\r\n"),
            Lines({"0(1) : error one", "0(2) : error two"}));
  EXPECT_EQ(mrl::LogText::Lines("a\n\n\nb"), Lines({"a", "b"}));
  EXPECT_EQ(mrl::LogText::Lines("no break"), Lines({"no break"}));
  EXPECT_EQ(mrl::LogText::Lines("a\rb\n"), Lines({"a\rb"})) << "a lone carriage return is the sink's to escape";
  EXPECT_TRUE(mrl::LogText::Lines("").empty());
  EXPECT_TRUE(mrl::LogText::Lines("\n\r\n").empty());
}

// Plain text is scanned eight bytes at a time: a byte to escape is found at
// every place in a word, and the printable bytes at the range's two ends
// pass, whatever stands beside them.
TEST(LogTextTest, EveryByteToEscapeIsFoundAtEveryPlaceOfALongText) {
  // 24 printable bytes make three whole eight-byte words, so the bad byte is tried at every place
  // in a word, and at the first and last word.
  const std::string plain = "abcdefghijklmnopqrstuvwx";
  // These sit at the ends of the escaped ranges: the first and last C0 control, DEL, both ends of
  // the stray continuation bytes, and 0xc0 and 0xff, which start nothing.
  for (const unsigned char byte : {0x00, 0x01, 0x1f, 0x7f, 0x80, 0xbf, 0xc0, 0xff}) {
    // "\xNN" plus the terminating NUL needs five chars, so eight leaves room.
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    for (size_t at = 0; at < plain.size(); ++at) {
      std::string text = plain;
      text[at] = static_cast<char>(byte);
      SCOPED_TRACE(std::string(escaped) + " at " + std::to_string(at));
      EXPECT_FALSE(mrl::LogText::IsPlain(text));
      // NUL is shown as \0, not \x00.
      const std::string shown = byte == 0x00 ? "\\0" : escaped;
      EXPECT_EQ(mrl::LogText::Escape(text), plain.substr(0, at) + shown + plain.substr(at + 1));
    }
  }
  // ' ' and '~' are the lowest and highest printable ASCII bytes. For example, with ' ' the text
  // is 9 spaces, \x01 at index 9 in the second word, then 16 '~', 26 bytes in all. Erasing index 9
  // must leave a plain text, and the lone control must not be missed among edge bytes.
  for (const char edge : {' ', '~'}) {
    const std::string text = std::string(9, edge) + "\x01" + std::string(16, edge == ' ' ? '~' : ' ');
    EXPECT_TRUE(mrl::LogText::IsPlain(std::string(text).erase(9, 1))) << edge;
    EXPECT_FALSE(mrl::LogText::IsPlain(text)) << edge;
  }
}

// Each character that reorders or splits a line is found wherever it stands
// in a long text, across the eight-byte steps over plain text, and is shown
// as its escaped bytes; its neighbours in the code charts are kept.
TEST(LogTextTest, EveryLineReorderingCharacterIsFoundAtEveryPlaceOfALongText) {
  const std::string plain = "abcdefghijklmnopqrstuvwx";
  // Renders every byte as \xNN, the form Escape uses for these multibyte characters.
  const auto escaped = [](std::string_view bytes) {
    std::string shown;
    for (const char byte : bytes) {
      char digits[8];
      std::snprintf(digits, sizeof digits, "\\x%02x", static_cast<unsigned char>(byte));
      shown += digits;
    }
    return shown;
  };
  // The same characters as the reordering cases in HostileTexts.
  const std::vector<std::string> reordering = {
      "\xd8\x9c",     "\xe2\x80\x8e", "\xe2\x80\x8f", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaa", "\xe2\x80\xab",
      "\xe2\x80\xac", "\xe2\x80\xad", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x81\xa7", "\xe2\x81\xa8", "\xe2\x81\xa9"};
  // Must stay plain. The last entry ends in the same two bytes as one of the reordering entries,
  // so a match has to check the lead byte as well.
  const std::vector<std::string> kept = {"\xd8\x9b", "\xd8\x9d", "\xe2\x80\x8d", "\xe2\x80\x90", "\xe2\x80\xa7",
                                         "\xe2\x80\xaf", "\xe2\x81\xa5", "\xe2\x81\xaa", "\xe1\x80\xae"};
  // Using <= includes insertion after the last byte, so the character also ends the text once.
  for (size_t at = 0; at <= plain.size(); ++at) {
    for (const std::string& character : reordering) {
      const std::string text = plain.substr(0, at) + character + plain.substr(at);
      SCOPED_TRACE(escaped(character) + " at " + std::to_string(at));
      EXPECT_FALSE(mrl::LogText::IsPlain(text));
      EXPECT_EQ(mrl::LogText::Escape(text), plain.substr(0, at) + escaped(character) + plain.substr(at));
    }
    for (const std::string& character : kept)
      EXPECT_TRUE(mrl::LogText::IsPlain(plain.substr(0, at) + character + plain.substr(at))) << escaped(character);
  }
}

// Standard error sent to a file, as the game's log is, for a test's length.
class StandardErrorFile {
 public:
  // mkstemp fills in the XXXXXX of mPath in place, through the writable buffer from data(), and
  // opens the new file. Standard error is flushed before the switch so that earlier buffered
  // output does not land in the file. dup saves the old descriptor, and dup2 points descriptor 2
  // at the file, after which the file's own descriptor can be closed.
  StandardErrorFile() : mPath((std::filesystem::temp_directory_path() / "mrl_log_XXXXXX").string()) {
    const int file = mkstemp(mPath.data());
    std::fflush(stderr);
    mSaved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  // Standard error is restored before the file is removed. Restore does nothing if Finish has
  // already run.
  ~StandardErrorFile() {
    Restore();
    std::filesystem::remove(mPath);
  }
  // Standard error is back where it was; the file's content.
  std::string Finish() {
    // Restore flushes first, so everything written so far is in the file before it is read.
    Restore();
    std::ifstream in(mPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  // A negative mSaved means nothing is left to restore, so a second call is harmless.
  void Restore() {
    if (mSaved < 0) return;
    std::fflush(stderr);
    dup2(mSaved, STDERR_FILENO);
    close(mSaved);
    mSaved = -1;
  }
  std::string mPath;
  // -1 until the constructor saves the descriptor, and again once it is restored.
  int mSaved = -1;
};

// Through the log's own console logger into the file standard error goes
// to: one line a message, whatever the messages hold.
TEST(LogSinkTest, HostileTextLeavesOneLineAMessageInTheLogFile) {
  std::string everyByte;
  // One text with every byte value 0 to 255, NUL and line feed included.
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  // Three bare line feeds, and a carriage return followed by text shaped like a logged line.
  std::vector<std::string> texts{everyByte, std::string(3, '\n'), "\r[8] forged line (here.cpp:1)"};
  for (const HostileText& hostile : HostileTexts()) texts.push_back(hostile.text);

  StandardErrorFile file;
  for (const std::string& text : texts) MRL_LOG(mrl::LOG_WARNING) << text;
  // Standard error is back before any assertion below runs, and the whole file is read.
  const std::string log = file.Finish();

  std::vector<std::string> lines;
  // Splits the file on '\n'. Every line must end with one, so a cut-off last line fails.
  for (size_t start = 0; start < log.size();) {
    const size_t end = log.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the last line is cut off";
    lines.push_back(log.substr(start, end - start));
    start = end + 1;
  }
  // One line per message means no text brought in a line break of its own.
  ASSERT_EQ(lines.size(), texts.size()) << log;
  for (const std::string& line : lines) {
    EXPECT_TRUE(mrl::LogText::IsPlain(line)) << line;
    // "[4] " is the prefix the console logger writes for LOG_WARNING.
    EXPECT_EQ(line.rfind("[4] ", 0), 0u) << line;
  }
  // The escaped DDS case followed by " (" must appear in exactly one line.
  const std::string dds = "[4] DDS compression \"\\n\\x1b[\\0\" is not read (";
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(dds); }),
            1);
}

// A cause is new once per subject until it goes away; causes compare by
// text, subjects by address.
TEST(LogOnceTest, EachCauseOfEachSubjectIsFirstOnceUntilCleared) {
  // Causes compare by text, so a std::string with the same characters matches the literal.
  // Subjects compare by address, so first and second, both 0, are distinct, and nullptr is a
  // subject of its own. Clear drops one pair and ClearSubject drops all of a subject's pairs. The
  // pairs left are (&second, "missing") and (nullptr, "missing"), so Size is 2.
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
  // A default Hash and a Hash of empty text both have value 0, while nonempty text gives a nonzero
  // value and keeps its text.
  EXPECT_EQ(mrl::Hash().GetValue(), 0u);
  EXPECT_EQ(mrl::Hash("").GetValue(), 0u);
  mrl::Hash game("GameWindow");
  EXPECT_NE(game.GetValue(), 0u);
  EXPECT_EQ(game.GetText(), "GameWindow");
  EXPECT_EQ(game, mrl::Hash(std::string("GameWindow")));
  EXPECT_NE(game, mrl::Hash("KeyboardManager"));
  // HashFunction<0>::Generate, given the text and its length, yields the same value Hash stores.
  EXPECT_EQ(mrl::HashFunction<0>::Generate("abc", 3), mrl::Hash("abc").GetValue());
}

}  // namespace
