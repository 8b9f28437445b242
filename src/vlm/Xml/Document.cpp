#include "vlm/Xml/Document.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "vlm/Xml/Exception.h"

namespace vlm::xml {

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

void Document::LoadFile(const std::string& path) {
  Get();
  Clear();
  if (!mDocument->LoadFile(path, TIXML_DEFAULT_ENCODING)) ThrowParseError(path);
}

void Document::Parse(const std::string& text) {
  Get();
  Clear();
  mDocument->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (mDocument->Error()) ThrowParseError({});
}

// Written through a stream so that a failed write (a full disk, a folder
// that vanished) is reported, not only a file that cannot be opened.
void Document::SaveFile(const std::string& path) const {
  const std::string text = ToString();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw Exception(std::string("Failed to open file for writing: ") + std::strerror(errno), path);
  file << text;
  file.close();
  if (!file) throw Exception("Failed to write file", path);
}

std::string Document::ToString() const {
  TiXmlPrinter printer;
  Get()->Accept(&printer);
  return printer.Str();
}

}  // namespace vlm::xml
