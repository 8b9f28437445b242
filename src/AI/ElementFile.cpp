/*
 * Saves and loads a single steering element as a whole XML document, turning XML exceptions into a
 * logged false.
 */
#include "AI/ElementFile.h"

#include "mrl/LogManager.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Exception.h"
#include "vlm/util/XMLTools.h"

namespace tvk::ElementFile {

bool Save(const std::string& path, const std::function<void(vlm::xml::Node&)>& appendElement) {
  try {
    vlm::xml::Document document;
    // The document is built in memory first, so a throw while appending leaves the file unwritten.
    appendElement(document);
    document.SaveFile(path);
    return true;
  } catch (const vlm::xml::Exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Could not save " << path << ": " << error.what();
    return false;
  }
}

bool Load(const std::string& path, const char* elementName,
          const std::function<void(const vlm::xml::Element&)>& readElement) {
  try {
    vlm::xml::Document document;
    document.LoadFile(path);
    // Held for the whole read, including readElement.
    const vlm::XMLTools::ReadSource source(path);
    // A missing root element throws, and the catch below turns that into false.
    readElement(document.RequireFirstChildElement(elementName));
    return true;
  } catch (const vlm::xml::Exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Could not load " << path << ": " << error.what();
    return false;
  }
}

}  // namespace tvk::ElementFile
