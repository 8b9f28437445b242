/*
 * An XML error that keeps its file, row and column and writes them into its message.
 */
#include "vlm/Xml/Exception.h"

namespace vlm::xml {

Exception::Exception(const std::string& message, const std::string& file, int row, int column)
    : std::runtime_error(Describe(message, file, row, column)), mFile(file), mRow(row), mColumn(column) {}

// "<message> ("<file>", row R, column C)", leaving out what is unknown.
std::string Exception::Describe(const std::string& message, const std::string& file, int row, int column) {
  std::string place;
  if (!file.empty()) place = "\"" + file + "\"";
  // A row of 0 or less counts as unknown, and a column shows only with a row: "bad", "a.xml", row
  // 3, column 0 gives "bad ("a.xml", row 3)".
  if (row > 0) {
    place += (place.empty() ? "" : ", ") + std::string("row ") + std::to_string(row);
    if (column > 0) place += ", column " + std::to_string(column);
  }
  return place.empty() ? message : message + " (" + place + ")";
}

}  // namespace vlm::xml
