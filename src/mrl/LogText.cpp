#include "mrl/LogText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mrl {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Whether a valid UTF-8 character is one that makes a viewer reorder or
// split the line: the bidirectional embeddings, overrides and isolates
// (U+202A..U+202E, U+2066..U+2069), the bidirectional marks (U+200E LRM,
// U+200F RLM, U+061C ALM) and the line and paragraph separators (U+2028,
// U+2029). A file could lay its own line out as something else with them.
bool ReordersTheLine(unsigned char lead, unsigned char second, unsigned char third) {
  if (lead == 0xD8) return second == 0x9C;
  if (lead != 0xE2) return false;
  if (second == 0x80) return third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE);
  return second == 0x81 && third >= 0xA6 && third <= 0xA9;
}

// The length of the plain character at `at`: 1 to 4 bytes, or 0 when the
// byte there must be escaped. The ranges of the second byte shut out
// overlong forms, surrogates and code points above U+10FFFF; the characters
// that reorder or split a line are escaped too.
size_t PlainLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  unsigned char low = 0x80, high = 0xBF;
  size_t length = 0;
  if (lead == 0xC2) {
    length = 2;
    low = 0xA0;  // C2 80..C2 9F are the C1 controls
  } else if (lead >= 0xC3 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (!IsContinuation(byte(i))) return 0;
  if (length <= 3 && ReordersTheLine(lead, byte(1), length == 3 ? byte(2) : 0)) return 0;
  return length;
}

// Whether each of the eight bytes of `word` is printable ASCII (0x20 to
// 0x7E): one test for all of them, with no branch a byte. A byte below 0x20
// sets its high bit in the first term (borrows from other bytes come only
// after such a byte), a byte of 0x7F or more in the second.
bool AllPrintable(std::uint64_t word) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const std::uint64_t belowSpace = (word - kEveryByte * 0x20) & ~word & kHighBits;
  const std::uint64_t fromDelete = ((word + kEveryByte) | word) & kHighBits;
  return (belowSpace | fromDelete) == 0;
}

// The first byte that must be escaped, or the text's size. Printable ASCII
// is stepped over eight bytes at a time: it is nearly every byte the log
// sees.
size_t FirstEscaped(std::string_view text, size_t from) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t at = from;
  while (at < text.size()) {
    for (std::uint64_t word; text.size() - at >= sizeof word; at += sizeof word) {
      std::memcpy(&word, bytes + at, sizeof word);
      if (!AllPrintable(word)) break;
    }
    while (at < text.size() && static_cast<unsigned>(bytes[at] - 0x20) < 0x5F) ++at;
    if (at == text.size()) break;
    const size_t length = PlainLength(text, at);
    if (length == 0) return at;
    at += length;
  }
  return at;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\0': out += "\\0"; return;
    default: break;
  }
  const char* const digits = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

}  // namespace

bool LogText::IsPlain(std::string_view text) { return FirstEscaped(text, 0) == text.size(); }

std::string LogText::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t at = 0;
  while (at < text.size()) {
    const size_t escaped = FirstEscaped(text, at);
    out.append(text.substr(at, escaped - at));
    if (escaped == text.size()) break;
    // The bytes after a C1 control's or a line-reordering character's lead
    // are stray continuation bytes on their own, so they are shown too.
    AppendEscaped(out, static_cast<unsigned char>(text[escaped]));
    at = escaped + 1;
  }
  return out;
}

std::vector<std::string_view> LogText::Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace mrl
