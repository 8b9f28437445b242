#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace mrl {

// What a log line may hold. The log manager passes every message's text and
// file name through it before any logger sees them, so that whatever a file,
// a script or another process puts into a message stays one line of plain
// text: it can neither start a line of its own, nor send a terminal an escape
// sequence, nor have an editor or log viewer show it reordered or split.
//
// Kept as it is: printable ASCII (the backslash included) and valid UTF-8
// (accents, CJK, emoji). Shown escaped:
//   line feed, carriage return, tab      \n  \r  \t
//   NUL                                  \0
//   other C0 controls and DEL            \xNN (ESC is \x1b)
//   C1 controls U+0080..U+009F           their two bytes, \xc2\xNN
//   bidirectional controls and marks,    their bytes, \xe2\x80\xae for
//     line and paragraph separators        U+202E
//     (U+202A..U+202E, U+2066..U+2069,
//     U+200E LRM, U+200F RLM, U+061C ALM,
//     U+2028, U+2029)
//   a byte that starts no valid UTF-8    \xNN, one for each such byte:
//     invalid lead bytes, stray continuation bytes, overlong forms,
//     surrogates, code points above U+10FFFF, cut-off sequences
// A backslash of the text itself is not doubled, so "\n" in the log may
// also be a backslash and an n that were written so: the log is read, never
// parsed back.
class LogText {
 public:
  // True when the text needs no escaping: a scan, no copy.
  static bool IsPlain(std::string_view text);
  // The text with every byte that IsPlain refuses written as above.
  static std::string Escape(std::string_view text);
  // The lines of a text meant to be several lines (a compiler's report, a
  // script's print): split at each line feed, a carriage return before it
  // dropped; empty lines are left out. Each is logged as its own message.
  static std::vector<std::string_view> Lines(std::string_view text);
};

}  // namespace mrl
