#pragma once
#include <functional>
#include <string>

#include "vlm/Xml/Element.h"
#include "vlm/Xml/Node.h"

namespace tvk::ElementFile {

// The file form of the steering pieces (actuators, constraints): a document
// whose root is the element the piece appends for itself. XML errors are
// logged at level 8 with the file and give false; nothing is written then.
bool Save(const std::string& path, const std::function<void(vlm::xml::Node&)>& appendElement);

// Hands the file's first root element of that name to readElement; false,
// logged, when the file cannot be read or has none.
bool Load(const std::string& path, const char* elementName,
          const std::function<void(const vlm::xml::Element&)>& readElement);

}  // namespace tvk::ElementFile
