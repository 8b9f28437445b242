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
  // Deeper documents are refused before they reach the parser, whose
  // recursion (and every recursive reader of a tree) would overflow the
  // stack on a hostile or broken file.
  static constexpr int sMaxNestingDepth = 256;
  // Elements with more attributes are refused too: the parser's time for
  // one element grows with the square of its attributes.
  static constexpr int sMaxAttributesPerElement = 256;

  Document();
  ~Document();
  Document(Document&& other) noexcept;
  Document& operator=(Document&& other) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Replaces the content with the file's (default encoding). On failure,
  // and for elements nested deeper than sMaxNestingDepth or with more than
  // sMaxAttributesPerElement attributes, the document is left empty.
  void LoadFile(const std::string& path);
  // Replaces the content with the parsed text. On failure, and for elements
  // nested too deep or with too many attributes, the document is left empty.
  void Parse(const std::string& text);
  // Writes the document with the parser's standard layout, whole or not at
  // all: to a temporary file renamed over the old one, never through a link
  // (mrl::AtomicFileWriter). On failure the old file is left as it was.
  void SaveFile(const std::string& path) const;
  // The document with the parser's standard layout.
  std::string ToString() const;

 private:
  void Clear();
  void ParseChecked(const std::string& text, const std::string& file);
  [[noreturn]] void ThrowParseError(const std::string& file);

  std::unique_ptr<TiXmlDocument> mDocument;
};

}  // namespace vlm::xml
