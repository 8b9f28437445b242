/*
 * Helpers for XML files: SaveToFile and LoadFromFile wrap a caller's member writer or reader in a
 * document with a named root, and turn any xml::Exception into a logged error and a false result.
 * While LoadFromFile's reader runs, a ReadSource names the file, so ReportSkipped can say which
 * file a skipped element came from. ReadSource objects form a stack through their mOuter links.
 */
#include "vlm/util/XMLTools.h"

#include <utility>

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

const ReadSource* sCurrentSource = nullptr;

}  // namespace

// Sources must end in the reverse order of their making, as locals do, for the destructor to bring
// back the outer one; the pointer is one for the whole process.
ReadSource::ReadSource(std::string path) : mPath(std::move(path)), mOuter(sCurrentSource) { sCurrentSource = this; }

ReadSource::~ReadSource() { sCurrentSource = mOuter; }

const std::string& ReadSource::Current() {
  static const std::string none;
  return sCurrentSource ? sCurrentSource->mPath : none;
}

// The warning reads "file:row: name "title" skipped: reason.", with "XML" in place of the file
// outside any read.
void ReportSkipped(const xml::Element& element, const std::string& reason) {
  const std::string& source = ReadSource::Current();
  mrl::LogLine line(mrl::LOG_WARNING, __FILE__, __LINE__);
  line << (source.empty() ? "XML" : source) << ":" << element.GetRow() << ": " << element.Value();
  if (element.HasAttribute(sNameAttribute)) line << " \"" << element.GetAttribute(sNameAttribute) << "\"";
  line << " skipped: " << reason << ".";
}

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
    // Made after the parse, so it covers only the reading of members.
    const ReadSource source(path);
    readMembers(document.RequireFirstChildElement(rootName));
    return true;
  } catch (const xml::Exception& error) {
    LogError(error.what(), kLoadLogLine);
    return false;
  }
}

}  // namespace vlm::XMLTools
