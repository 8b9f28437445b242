#pragma once
#include <memory>
#include <string>

#include "vlm/Xml/Node.h"

class TiXmlDocument;

namespace vlm::xml {

// An XML document that owns its tree. Starts empty, without an XML
// declaration. Every failure throws Exception with the parser's text and,
// where known, the file, row and column.
class Document : public Node {
 public:
  Document();
  ~Document();
  Document(Document&& other) noexcept;
  Document& operator=(Document&& other) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Replaces the content with the file's (default encoding). On failure the
  // document is left empty.
  void LoadFile(const std::string& path);
  // Replaces the content with the parsed text. On failure the document is
  // left empty.
  void Parse(const std::string& text);
  // Writes the document with the parser's standard layout.
  void SaveFile(const std::string& path) const;
  // The document with the parser's standard layout.
  std::string ToString() const;

 private:
  void Clear();
  [[noreturn]] void ThrowParseError(const std::string& file);

  std::unique_ptr<TiXmlDocument> mDocument;
};

}  // namespace vlm::xml
