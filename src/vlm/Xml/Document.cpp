#include "vlm/Xml/Document.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "Xml/NestingScan.h"
#include "mrl/AtomicFileWriter.h"
#include "vlm/Xml/Exception.h"

namespace vlm::xml {

namespace {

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

// The parser reads a C string: it ends at the first NUL, which is where the
// nesting is checked too. The NULs after it keep the parser inside the
// buffer where a UTF-8 lead byte at the very end makes it step past the end.
void Document::ParseChecked(const std::string& text, const std::string& file) {
  const std::string_view parsed(text.c_str());
  switch (NestingScan::Find(parsed, sMaxNestingDepth, sMaxAttributesPerElement)) {
    case NestingScan::Excess::kDepth:
      throw Exception("Document refused: elements nested deeper than " + std::to_string(sMaxNestingDepth) + " levels",
                      file);
    case NestingScan::Excess::kAttributes:
      throw Exception(
          "Document refused: an element with more than " + std::to_string(sMaxAttributesPerElement) + " attributes",
          file);
    case NestingScan::Excess::kNone:
      break;
  }
  const std::string padded = std::string(parsed) + std::string(4, '\0');
  mDocument->Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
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
