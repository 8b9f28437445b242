#include "vlm/util/XMLTools.h"

#include "mrl/LogManager.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Exception.h"

namespace vlm::XMLTools {

namespace {

// File errors are logged under a fixed source and line per operation, so
// that log readers can tell a failed save from a failed load.
constexpr const char* kLogSource = "include/vlm/util/XMLTools";
constexpr int kSaveLogLine = 87;
constexpr int kLoadLogLine = 100;

void LogError(const std::string& text, int line) { mrl::LogLine(mrl::LOG_ERROR, kLogSource, line) << text; }

}  // namespace

bool SaveToFile(const std::string& rootName, const std::string& path,
                const std::function<void(xml::Element&)>& writeMembers) {
  try {
    xml::Document document;
    xml::Element root = document.AppendElement(rootName);
    writeMembers(root);
    document.SaveFile(path);
    return true;
  } catch (const xml::Exception& error) {
    LogError(error.what(), kSaveLogLine);
    return false;
  }
}

bool LoadFromFile(const std::string& rootName, const std::string& path,
                  const std::function<void(const xml::Element&)>& readMembers) {
  try {
    xml::Document document;
    document.LoadFile(path);
    readMembers(document.RequireFirstChildElement(rootName));
    return true;
  } catch (const xml::Exception& error) {
    LogError(error.what(), kLoadLogLine);
    return false;
  }
}

}  // namespace vlm::XMLTools
