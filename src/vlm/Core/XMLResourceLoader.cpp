/*
 * Builds the table from resource ids to file paths. A definitions file registers file extensions,
 * base-folder ids and sub-folder ids, then walks each registered base folder on disk. Each file
 * with a listed extension is named from its folder prefixes plus a name made by GenerateID. A
 * resource file instead lists ids and paths under nested Folder elements. GetFileID applies the
 * same folder-prefix naming to one path. All state lives in three static tables filled by
 * ParseDefinitions, so definitions must be loaded before GetFileID or the walk give ids.
 */
#include "vlm/Core/XMLResourceLoader.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "mrl/FileInfo.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"

namespace vlm {

// Element and attribute names the definitions file and the resource file are read by.
const char* const XMLResourceLoader::sXMLResourceDefinitionTag = "ResourceDefinitions";
const char* const XMLResourceLoader::sXMLResourceBaseFoldersTag = "BaseFolders";
const char* const XMLResourceLoader::sXMLResourceSubFoldersTag = "SubFolders";
const char* const XMLResourceLoader::sXMLFolderTag = "Folder";
const char* const XMLResourceLoader::sXMLFolderAttribute = "name";
const char* const XMLResourceLoader::sXMLIDAttribute = "id";
const char* const XMLResourceLoader::sXMLResourceTag = "Resources";
const char* const XMLResourceLoader::sXMLFileTag = "File";

// Filled only by ParseDefinitions; read by GetFileID and the folder walk.
std::unordered_set<std::string> XMLResourceLoader::sXMLExtensions;
std::unordered_map<std::string, std::string> XMLResourceLoader::sXMLBaseFolders;
std::unordered_map<std::string, std::string> XMLResourceLoader::sXMLSubFolders;

namespace {

constexpr const char* kExtensionsTag = "Extensions";
constexpr const char* kExtensionTypeTag = "Type";

bool IsLetterOrDigit(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
// A space also splits words, so "hud icon" and "hud_icon" give the same id.
bool IsIdSeparator(char c) { return c == '_' || c == '-' || c == ' '; }

// "default" gives "Default", "HUD" gives "Hud".
std::string Capitalised(std::string_view piece) {
  // Callers pass only non-empty pieces, so result[0] exists.
  std::string result(piece);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
  return result;
}

// Joins folder path components; a path that starts empty stays relative to
// the working directory instead of becoming a path from the root.
std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// For example, "a/b" gives {"a","b"}, "" gives {""} and "a/" gives {"a",""}; at least one
// component is always returned.
std::vector<std::string> SplitFolders(const std::string& folder) {
  std::vector<std::string> components;
  size_t begin = 0;
  while (true) {
    const size_t end = folder.find('/', begin);
    components.push_back(folder.substr(begin, end - begin));
    if (end == std::string::npos) return components;
    begin = end + 1;
  }
}

// The path relative to the working directory: the working directory's own
// text is cut off when the path begins with it, and so are leading "./".
// Both sides use "/", the separator the file system gives here.
std::string RelativeToWorkingDirectory(const char* path) {
  std::string relative = mrl::FileInfo::NormalisePath(path);
  std::string workingDirectory = mrl::FileInfo::NormalisePath(mrl::FileSystem::Instance().GetWorkingDirectory());
  // The check for a size above 1 keeps a working directory of "/" from turning every absolute path
  // relative. For example, with working directory "/game", "/game/Data/x.png" gives "Data/x.png".
  if (!workingDirectory.empty() && workingDirectory.back() != '/') workingDirectory += '/';
  if (workingDirectory.size() > 1 && relative.starts_with(workingDirectory))
    relative.erase(0, workingDirectory.size());
  while (relative.starts_with("./")) relative.erase(0, 2);
  return relative;
}

}  // namespace

// A missing file is ignored without a log. Any xml::Exception from loading or parsing is logged
// and swallowed.
void XMLResourceLoader::LoadFromDefinitionFile(const char* path) {
  if (!path || !mrl::FileSystem::Instance().FileExists(path)) return;
  try {
    xml::Document document;
    document.LoadFile(path);
    ParseDefinitions(document.RequireFirstChildElement(sXMLResourceDefinitionTag));
  } catch (const xml::Exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Error loading " << path << " definition file: " << error.what();
  }
}

void XMLResourceLoader::LoadFromResourceFile(const char* path) {
  if (!path || !mrl::FileSystem::Instance().FileExists(path)) return;
  try {
    xml::Document document;
    document.LoadFile(path);
    // Starts with an empty path, so top-level files stay relative to the working directory.
    ParseFolder(document.RequireFirstChildElement(sXMLResourceTag), std::string());
  } catch (const xml::Exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Error loading " << path << ": " << error.what();
  }
}

// Example: with base folder "Data" as "D" and sub-folder "Tex" as "T", "Data/Tex/hud_icon.png"
// gives "D_T_HudIcon". A path without '/' gets no prefix, only the generated name.
std::string XMLResourceLoader::GetFileID(const char* path) {
  const mrl::FileInfo file(RelativeToWorkingDirectory(path ? path : ""));
  if (!sXMLExtensions.contains(file.GetExtension())) {
    MRL_LOG(mrl::LOG_ERROR) << "Unregistered extension type.";
    return std::string();
  }

  std::string prefix;
  const std::string folder = file.GetFolder();
  if (file.GetPath().find('/') != std::string::npos) {
    const std::vector<std::string> components = SplitFolders(folder);
    const auto base = sXMLBaseFolders.find(components.front());
    // An unknown base folder is an error, but unknown sub-folders below it are skipped silently
    // and add no prefix.
    if (base == sXMLBaseFolders.end()) {
      MRL_LOG(mrl::LOG_ERROR) << "Unregistered base folder: " << components.front();
      return std::string();
    }
    prefix = base->second + "_";
    for (size_t i = 1; i < components.size(); ++i)
      if (const auto sub = sXMLSubFolders.find(components[i]); sub != sXMLSubFolders.end()) prefix += sub->second + "_";
  }

  // A name without a letter or digit has no id, whatever its folders.
  const std::string name = GenerateID(file.GetNameWithoutExtension().c_str());
  return name.empty() ? std::string() : prefix + name;
}

// Example: "__my-hud  icon_" is trimmed to "my-hud  icon", split at each separator into "my",
// "hud", "" and "icon", and gives "MyHudIcon"; the empty piece from the doubled space adds
// nothing.
std::string XMLResourceLoader::GenerateID(const char* name) {
  std::string_view text(name ? name : "");
  while (!text.empty() && !IsLetterOrDigit(text.front())) text.remove_prefix(1);
  while (!text.empty() && !IsLetterOrDigit(text.back())) text.remove_suffix(1);

  std::string id;
  size_t begin = 0;
  // Using <= lets the last piece, which has no separator after it, be taken too.
  while (begin <= text.size()) {
    size_t end = begin;
    while (end < text.size() && !IsIdSeparator(text[end])) ++end;
    if (end > begin) id += Capitalised(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return id;
}

void XMLResourceLoader::ParseDefinitions(const xml::Element& root) {
  // Each table is cleared before it is filled, so a later definitions file replaces the earlier
  // one instead of merging.
  sXMLExtensions.clear();
  if (const xml::Element extensions = root.FirstChildElement(kExtensionsTag)) {
    for (xml::Element type = extensions.FirstChildElement(kExtensionTypeTag); type;
         type = type.NextSiblingElement(kExtensionTypeTag)) {
      const xml::Node text = type.FirstChild();
      if (text && !text.Value().empty()) sXMLExtensions.insert(text.Value());
    }
  }

  mrl::FileSystem& files = mrl::FileSystem::Instance();
  sXMLBaseFolders.clear();
  if (const xml::Element baseFolders = root.FirstChildElement(sXMLResourceBaseFoldersTag)) {
    for (xml::Element folder = baseFolders.FirstChildElement(sXMLFolderTag); folder;
         folder = folder.NextSiblingElement(sXMLFolderTag)) {
      const std::string name = folder.GetAttribute(sXMLFolderAttribute);
      const std::string id = folder.GetAttribute(sXMLIDAttribute);
      // A base folder is kept only if it exists on disk; sub-folders need no such check.
      if (!name.empty() && !id.empty() && files.FolderExists(name)) sXMLBaseFolders[name] = id;
    }
  }

  sXMLSubFolders.clear();
  if (const xml::Element subFolders = root.FirstChildElement(sXMLResourceSubFoldersTag)) {
    for (xml::Element folder = subFolders.FirstChildElement(sXMLFolderTag); folder;
         folder = folder.NextSiblingElement(sXMLFolderTag)) {
      const std::string name = folder.GetAttribute(sXMLFolderAttribute);
      const std::string id = folder.GetAttribute(sXMLIDAttribute);
      if (!name.empty() && !id.empty()) sXMLSubFolders[name] = id;
    }
  }

  // Runs last because the walk filters by the extensions and builds prefixes from the sub-folder
  // table read above. Only top-level folders present on disk that are registered as base folders
  // are walked.
  for (const std::string& folder : files.GetFolderListing(".", false))
    if (const auto base = sXMLBaseFolders.find(folder); base != sXMLBaseFolders.end())
      ParseResourcesFromSubFolders(base->second + "_", folder);
}

// Nested Folder elements are handled before the File elements of the same level, and each level
// extends path with its own folder name.
void XMLResourceLoader::ParseFolder(const xml::Element& element, const std::string& path) {
  for (xml::Element folder = element.FirstChildElement(sXMLFolderTag); folder;
       folder = folder.NextSiblingElement(sXMLFolderTag)) {
    const std::string name = folder.GetAttribute(sXMLFolderAttribute);
    if (!name.empty()) ParseFolder(folder, JoinPath(path, name));
  }
  for (xml::Element file = element.FirstChildElement(sXMLFileTag); file; file = file.NextSiblingElement(sXMLFileTag)) {
    const xml::Node text = file.FirstChild();
    // The throw ends the whole resource file at LoadFromResourceFile. Ids registered before it
    // stay registered.
    if (!text) throw xml::Exception("File element with id \"" + file.GetAttribute(sXMLIDAttribute) + "\" names no file");
    const std::string id = file.GetAttribute(sXMLIDAttribute);
    const std::string name = text.Value();
    if (!id.empty() && !name.empty()) RegisterResource(id, JoinPath(path, name));
  }
}

// The prefix grows by one sub-folder id at each registered sub-folder: "D_" at "Data" becomes
// "D_T_" inside "Data/Tex". Folders with no id pass the prefix on unchanged.
void XMLResourceLoader::ParseResourcesFromSubFolders(const std::string& prefix, const std::string& folder) {
  mrl::FileSystem& files = mrl::FileSystem::Instance();
  for (const std::string& name : files.GetFileListing(folder, false)) {
    const mrl::FileInfo file(folder, name);
    if (!sXMLExtensions.contains(file.GetExtension())) continue;
    const std::string id = GenerateID(file.GetNameWithoutExtension().c_str());
    // A name without a letter or digit has no id: "SCT_" alone is no resource.
    if (!id.empty()) RegisterResource(prefix + id, JoinPath(folder, name));
  }
  // Files of a folder are registered before its sub-folders are walked.
  for (const std::string& name : files.GetFolderListing(folder, false)) {
    // A linked folder may lead back to one of its parents: the walk would
    // then only end at the system's limit on path length, or never.
    if (files.IsLink(JoinPath(folder, name))) {
      MRL_LOG(mrl::LOG_WARNING) << "Resource folder " << JoinPath(folder, name) << " is a link and is not walked.";
      continue;
    }
    std::string subPrefix = prefix;
    if (const auto sub = sXMLSubFolders.find(name); sub != sXMLSubFolders.end()) subPrefix += sub->second + "_";
    ParseResourcesFromSubFolders(subPrefix, JoinPath(folder, name));
  }
}

// The id is hashed before it reaches the file system's table.
void XMLResourceLoader::RegisterResource(const std::string& id, const std::string& path) {
  // The table keeps the first path of an id and logs the refusal itself.
  mrl::FileSystem::Instance().AddResource(mrl::Hash(id), path);
}

}  // namespace vlm
