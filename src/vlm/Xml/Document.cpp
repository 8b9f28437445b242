#include "vlm/Xml/Document.h"

#include <tinyxml.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "mrl/AtomicFileWriter.h"
#include "vlm/Xml/Exception.h"

namespace vlm::xml {

namespace {

// The position just after the first `close` at or after `from`, or the end.
size_t After(std::string_view text, size_t from, std::string_view close) {
  const size_t found = text.find(close, from);
  return found == std::string_view::npos ? text.size() : found + close.size();
}

// The position after the '>' that ends a tag starting at `from`; quoted
// attribute values may hold '>'. Sets selfClosing for "/>".
size_t AfterTag(std::string_view text, size_t from, bool& selfClosing) {
  char quote = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      selfClosing = i > from && text[i - 1] == '/';
      return i + 1;
    }
  }
  selfClosing = false;
  return text.size();
}

// Whether a '<' followed by this character opens an element, as the parser
// decides it (ASCII letters, '_', and every byte from 127 up).
bool StartsElementName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 127 || std::isalpha(byte) || c == '_';
}

// Whether any element of the text lies deeper than the limit. A light scan
// of the markup, not a parse, that never sees less nesting than the parser
// would build: comments and CDATA sections are skipped to their ends, other
// markup that is no element (declarations, "<!...", "<?...") to its first
// '>' (the parser's own end never comes earlier), start tags to their '>'
// outside quoted values. Every start tag that does not close itself goes one
// level down and every end tag one level up.
bool NestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = text.substr(i);
    bool selfClosing = false;
    if (rest.starts_with("<!--")) {
      i = After(text, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = After(text, i + 9, "]]>");
    } else if (rest.starts_with("</")) {
      if (depth > 0) --depth;
      i = After(text, i + 2, ">");
    } else if (rest.size() > 1 && StartsElementName(rest[1])) {
      i = AfterTag(text, i + 1, selfClosing);
      if (!selfClosing && ++depth > limit) return true;
    } else {
      i = After(text, i + 1, ">");
    }
  }
  return false;
}

// Line ends as the parser's own file loader leaves them: "\r\n" and a lone
// "\r" become "\n", so rows in error messages count alike.
std::string WithUnixLineEnds(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      result += text[i];
    } else {
      result += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return result;
}

}  // namespace

Document::Document() : mDocument(std::make_unique<TiXmlDocument>()) { mNode = mDocument.get(); }

Document::~Document() = default;

Document::Document(Document&& other) noexcept : mDocument(std::move(other.mDocument)) {
  mNode = mDocument.get();
  other.mNode = nullptr;
}

Document& Document::operator=(Document&& other) noexcept {
  if (this == &other) return *this;
  mDocument = std::move(other.mDocument);
  mNode = mDocument.get();
  other.mNode = nullptr;
  return *this;
}

void Document::Clear() {
  mDocument->Clear();
  mDocument->ClearError();
}

void Document::ThrowParseError(const std::string& file) {
  const std::string message = mDocument->ErrorDesc();
  const int row = mDocument->ErrorRow();
  const int column = mDocument->ErrorCol();
  Clear();
  throw Exception(message, file, row, column);
}

// Read here rather than by the parser, so that the nesting is checked on
// exactly the text that is parsed.
void Document::LoadFile(const std::string& path) {
  Get();
  Clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) throw Exception(std::string("Failed to open file: ") + std::strerror(errno), path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw Exception("Failed to read file", path);
  ParseChecked(WithUnixLineEnds(text), path);
  mDocument->SetValue(path);
}

void Document::Parse(const std::string& text) {
  Get();
  Clear();
  ParseChecked(text, {});
}

void Document::ParseChecked(const std::string& text, const std::string& file) {
  if (NestsDeeperThan(text, sMaxNestingDepth))
    throw Exception("Document refused: elements nested deeper than " + std::to_string(sMaxNestingDepth) + " levels",
                    file);
  mDocument->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (mDocument->Error()) ThrowParseError(file);
}

void Document::SaveFile(const std::string& path) const {
  const std::string text = ToString();
  mrl::AtomicFileWriter writer(path);
  if (!writer.Write(text)) throw Exception(writer.GetError(), path);
}

std::string Document::ToString() const {
  TiXmlPrinter printer;
  Get()->Accept(&printer);
  return printer.Str();
}

}  // namespace vlm::xml
