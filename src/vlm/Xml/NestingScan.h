#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vlm::xml {

// How deep the parser (TinyXML 2.6, condensed white space, default
// encoding) would nest the elements of a text, found without its recursion.
//
// The scan walks the text as the parser reads it, so that no markup it
// skips can hide nesting: declarations ("<?xml", any case) read their
// version, encoding and standalone values as quoted attributes; comments,
// CDATA sections and other "<!"/"<?" markup end where the parser ends them;
// attribute values and text advance a character at a time, a character
// being a whole UTF-8 sequence once the document is UTF-8 (a byte-order
// mark first, or a first declaration naming UTF-8 or no encoding, its name
// decoded and read up to a NUL as the parser reads it) and an entity such as
// "&#x...;" reaching to its ';'. Where the parser would stop
// with an error, the scan stops too: nothing after it is ever built.
//
// The same walk counts each start tag's attributes: the parser looks every
// new attribute up in a list of the element's earlier ones, so one element
// with many thousands of them takes time that grows with their square.
class NestingScan {
 public:
  enum class Excess { kNone, kDepth, kAttributes };

  // The first limit the text exceeds, if any: an element deeper than
  // `depthLimit`, or one with more than `attributeLimit` attributes.
  static Excess Find(std::string_view text, int depthLimit, int attributeLimit);

 private:
  static constexpr size_t kStop = std::string_view::npos;

  explicit NestingScan(std::string_view text, int attributeLimit);
  Excess Run(int depthLimit);

  char At(size_t at) const { return at < mText.size() ? mText[at] : '\0'; }
  bool StartsWith(size_t at, std::string_view tag, bool ignoreCase = false) const;
  size_t SkipWhiteSpace(size_t at) const;
  size_t AfterName(size_t at) const;
  // The position of `end` after text read from `at` as the parser reads
  // text (condensed) or attribute values, or kStop. Appends the characters
  // read to `value` where one is given (bytes, entities decoded to their low
  // byte, a '&' that starts no entity dropped).
  size_t TextEnd(size_t at, std::string_view end, bool condensed, std::string* value = nullptr) const;
  size_t AfterCharacter(size_t at, std::string* value) const;
  size_t AfterEntity(size_t at, std::string* value) const;
  size_t AfterAttribute(size_t at, std::string* value = nullptr) const;
  // After a start tag whose name begins at `at`; `opens` tells that content
  // follows (no "/>"), `crowded` that it has more attributes than the limit.
  size_t AfterStartTag(size_t at, bool& opens, bool& crowded) const;
  // After a declaration whose "<?xml" ends at `at`; its encoding value, the
  // last one given, goes to `encoding`.
  size_t AfterDeclaration(size_t at, std::string& encoding) const;
  size_t After(size_t at, std::string_view close) const;

  std::string_view mText;
  int mAttributeLimit;
  bool mUtf8 = false;
};

}  // namespace vlm::xml
