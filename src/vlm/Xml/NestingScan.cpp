#include "Xml/NestingScan.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vlm::xml {

namespace {

// White space as the parser tests it (the "C" locale's).
bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Letters as the parser tests them: every byte from 127 up counts as one.
bool IsAlpha(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 127 || std::isalpha(byte);
}

bool IsAlphaNumeric(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 127 || std::isalnum(byte);
}

// The bytes of the UTF-8 character a lead byte starts, as the parser counts
// them: stray continuation bytes and bytes that start nothing count as one.
size_t Utf8Length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xc2 && byte <= 0xdf) return 2;
  if (byte >= 0xe0 && byte <= 0xef) return 3;
  if (byte >= 0xf0 && byte <= 0xf4) return 4;
  return 1;
}

// How the parser decides on the encoding a declaration names: it reads the
// decoded name as a C string, so a NUL from a character reference ("&#0;",
// "&#x100;", whose low byte is all that is kept) ends the name, and an empty
// name means UTF-8, as does one that begins with "UTF-8" or "UTF8" in any case.
bool NamesUtf8(const std::string& encoding) {
  const std::string_view name(encoding.c_str());
  std::string upper;
  for (const char c : name.substr(0, 5)) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.empty() || upper.starts_with("UTF-8") || upper.starts_with("UTF8");
}

struct NamedEntity {
  std::string_view text;
  char value;
};
constexpr std::array<NamedEntity, 5> kNamedEntities = {
    {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};

}  // namespace

NestingScan::Excess NestingScan::Find(std::string_view text, int depthLimit, int attributeLimit) {
  return NestingScan(text, attributeLimit).Run(depthLimit);
}

NestingScan::NestingScan(std::string_view text, int attributeLimit) : mText(text), mAttributeLimit(attributeLimit) {}

bool NestingScan::StartsWith(size_t at, std::string_view tag, bool ignoreCase) const {
  if (at > mText.size() || mText.size() - at < tag.size()) return false;
  for (size_t i = 0; i < tag.size(); ++i) {
    const auto a = static_cast<unsigned char>(mText[at + i]);
    const auto b = static_cast<unsigned char>(tag[i]);
    if (ignoreCase ? std::tolower(a) != std::tolower(b) : a != b) return false;
  }
  return true;
}

// In a UTF-8 document the parser also skips byte-order marks (and the two
// non-characters U+FFFE and U+FFFF) as white space.
size_t NestingScan::SkipWhiteSpace(size_t at) const {
  while (at < mText.size()) {
    if (mUtf8 && (StartsWith(at, "\xef\xbb\xbf") || StartsWith(at, "\xef\xbf\xbe") || StartsWith(at, "\xef\xbf\xbf"))) {
      at += 3;
    } else if (IsWhiteSpace(mText[at])) {
      ++at;
    } else {
      break;
    }
  }
  return at;
}

size_t NestingScan::AfterName(size_t at) const {
  if (!IsAlpha(At(at)) && At(at) != '_') return kStop;
  while (at < mText.size()) {
    const char c = mText[at];
    if (!IsAlphaNumeric(c) && c != '_' && c != '-' && c != '.' && c != ':') break;
    ++at;
  }
  return at;
}

size_t NestingScan::After(size_t at, std::string_view close) const {
  const size_t found = mText.find(close, at);
  return found == std::string_view::npos ? kStop : found + close.size();
}

size_t NestingScan::TextEnd(size_t at, std::string_view end, bool condensed, std::string* value) const {
  if (condensed) at = SkipWhiteSpace(at);
  while (at < mText.size() && !StartsWith(at, end)) {
    if (condensed && IsWhiteSpace(mText[at])) {
      ++at;
      continue;
    }
    at = AfterCharacter(at, value);
    if (at == kStop) return kStop;
  }
  return at < mText.size() ? at : kStop;
}

// A whole UTF-8 sequence in a UTF-8 document, even where its trailing
// bytes are '<' or a quote; an entity from '&'.
size_t NestingScan::AfterCharacter(size_t at, std::string* value) const {
  const size_t length = mUtf8 ? Utf8Length(mText[at]) : 1;
  if (length == 1 && mText[at] == '&') return AfterEntity(at, value);
  const size_t end = std::min(at + length, mText.size());
  if (value) value->append(mText.substr(at, end - at));
  return end;
}

// The parser takes "&#x" to the next ';' and checks only the digits after
// the last 'x' before it ("&#" likewise, with '#'): whatever lies between
// is skipped, markup and quotes included.
size_t NestingScan::AfterEntity(size_t at, std::string* value) const {
  if (At(at + 1) == '#' && At(at + 2) != '\0') {
    const bool hexadecimal = At(at + 2) == 'x';
    if (hexadecimal && At(at + 3) == '\0') return kStop;
    const size_t semicolon = mText.find(';', at + (hexadecimal ? 3 : 2));
    if (semicolon == std::string_view::npos) return kStop;
    const char first = hexadecimal ? 'x' : '#';
    unsigned long code = 0;
    unsigned long scale = 1;
    for (size_t i = semicolon - 1; mText[i] != first; --i) {
      const auto digit = static_cast<unsigned char>(mText[i]);
      if (hexadecimal ? !std::isxdigit(digit) : !std::isdigit(digit)) return kStop;
      const unsigned long figure =
          std::isdigit(digit) ? digit - '0' : static_cast<unsigned long>(std::tolower(digit) - 'a' + 10);
      code += scale * figure;
      scale *= hexadecimal ? 16 : 10;
    }
    if (value) value->push_back(static_cast<char>(code));
    return semicolon + 1;
  }
  for (const NamedEntity& entity : kNamedEntities) {
    if (StartsWith(at, entity.text)) {
      if (value) value->push_back(entity.value);
      return at + entity.text.size();
    }
  }
  return at + 1;  // a '&' that starts no entity is dropped from the value
}

size_t NestingScan::AfterAttribute(size_t at, std::string* value) const {
  at = AfterName(SkipWhiteSpace(at));
  if (at == kStop) return kStop;
  at = SkipWhiteSpace(at);
  if (At(at) != '=') return kStop;
  at = SkipWhiteSpace(at + 1);
  const char quote = At(at);
  if (quote == '"' || quote == '\'') {
    const size_t end = TextEnd(at + 1, std::string_view(&mText[at], 1), false, value);
    return end == kStop ? kStop : end + 1;
  }
  // Unquoted, up to white space, '/' or '>'; a quote inside is an error.
  for (; at < mText.size() && !IsWhiteSpace(mText[at]) && mText[at] != '/' && mText[at] != '>'; ++at) {
    if (mText[at] == '"' || mText[at] == '\'') return kStop;
    if (value) value->push_back(mText[at]);
  }
  return at;
}

size_t NestingScan::AfterStartTag(size_t at, bool& opens, bool& crowded) const {
  at = AfterName(SkipWhiteSpace(at));
  for (int attributes = 0; at != kStop; ++attributes) {
    if (attributes > mAttributeLimit) {
      crowded = true;
      return at;
    }
    at = SkipWhiteSpace(at);
    if (at >= mText.size()) return kStop;
    if (mText[at] == '/') {
      opens = false;
      return At(at + 1) == '>' ? at + 2 : kStop;
    }
    if (mText[at] == '>') {
      opens = true;
      return at + 1;
    }
    at = AfterAttribute(at);
  }
  return kStop;
}

size_t NestingScan::AfterDeclaration(size_t at, std::string& encoding) const {
  while (at < mText.size()) {
    if (mText[at] == '>') return at + 1;
    at = SkipWhiteSpace(at);
    if (StartsWith(at, "version", true) || StartsWith(at, "standalone", true)) {
      at = AfterAttribute(at);
    } else if (StartsWith(at, "encoding", true)) {
      encoding.clear();
      at = AfterAttribute(at, &encoding);
    } else {
      while (at < mText.size() && mText[at] != '>' && !IsWhiteSpace(mText[at])) ++at;
    }
    if (at == kStop) return kStop;
  }
  return kStop;
}

NestingScan::Excess NestingScan::Run(int depthLimit) {
  // A byte-order mark makes the document UTF-8 from the start; otherwise
  // the first declaration outside the elements decides.
  bool encodingKnown = mUtf8 = StartsWith(0, "\xef\xbb\xbf");
  int depth = 0;
  size_t at = 0;
  while ((at = SkipWhiteSpace(at)) < mText.size()) {
    if (mText[at] != '<') {
      if (depth == 0) return Excess::kNone;  // text outside the elements ends the parse
      at = TextEnd(at, "<", true);
    } else if (depth > 0 && StartsWith(at, "</")) {
      // The end tag must name the open element, or the parse ends.
      at = After(at + 2, ">");
      --depth;
    } else if (StartsWith(at, "<?xml", true)) {
      std::string encoding;
      at = AfterDeclaration(at + 5, encoding);
      if (depth == 0 && !encodingKnown && at != kStop) {
        encodingKnown = true;
        mUtf8 = NamesUtf8(encoding);
      }
    } else if (StartsWith(at, "<!--")) {
      at = After(at + 4, "-->");
    } else if (StartsWith(at, "<![CDATA[")) {
      at = After(at + 9, "]]>");
    } else if (IsAlpha(At(at + 1)) || At(at + 1) == '_') {
      bool opens = false;
      bool crowded = false;
      at = AfterStartTag(at + 1, opens, crowded);
      if (crowded) return Excess::kAttributes;
      if (at != kStop && opens && ++depth > depthLimit) return Excess::kDepth;
    } else {
      at = After(at + 1, ">");  // any other markup, to its first '>'
    }
    if (at == kStop) return Excess::kNone;
  }
  return Excess::kNone;
}

}  // namespace vlm::xml
