#pragma once
#include <stdexcept>
#include <string>

namespace vlm::xml {

// The one error the XML layer throws: a file that cannot be opened or
// written, a malformed document, a required element that is missing.
// what() is the full text that callers log; file, row and column are kept
// apart as well, row and column being 0 where the parser does not know them.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message, const std::string& file = {}, int row = 0, int column = 0);

  const std::string& GetFile() const { return mFile; }
  int GetRow() const { return mRow; }
  int GetColumn() const { return mColumn; }

 private:
  static std::string Describe(const std::string& message, const std::string& file, int row, int column);

  std::string mFile;
  int mRow;
  int mColumn;
};

}  // namespace vlm::xml
