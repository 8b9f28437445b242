#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vlm {

namespace xml {
class Element;
}

// Fills the base library's resource table (id to file) from XML.
//
// A definition file names the file extensions that count as resources, the
// top-level folders that hold them with an id prefix each, and id prefixes
// for sub-folders (matched by name at any depth). Every file below a base
// folder with a registered extension is registered under the prefixes of the
// folders on its path joined by "_", followed by a normalised form of its
// name: with "shaders" mapped to "SHD" and "vertex" to "VERT", the file
// shaders/vertex/particle_effect.glsl becomes "SHD_VERT_ParticleEffect".
//
// A resource list file names ids and files one by one instead.
//
// Static members only; errors are logged, never thrown.
class XMLResourceLoader {
 public:
  XMLResourceLoader() = delete;

  static const char* const sXMLResourceDefinitionTag;   // "ResourceDefinitions"
  static const char* const sXMLResourceBaseFoldersTag;  // "BaseFolders"
  static const char* const sXMLResourceSubFoldersTag;   // "SubFolders"
  static const char* const sXMLFolderTag;               // "Folder"
  static const char* const sXMLFolderAttribute;         // "name"
  static const char* const sXMLIDAttribute;             // "id"
  static const char* const sXMLResourceTag;             // "Resources"
  static const char* const sXMLFileTag;                 // "File"

  // Reads a definition file (relative paths are taken from the working
  // directory), replaces the three tables and registers every file they
  // define. A missing file is skipped without a message.
  static void LoadFromDefinitionFile(const char* path);
  // Reads a resource list file: "Folder" elements ("name"), nested to any
  // depth, holding "File" elements ("id", the file name as text).
  static void LoadFromResourceFile(const char* path);
  // The id the current definitions give the file at the path (relative to
  // the working directory, or absolute below it); empty, with a logged
  // error, when its extension or base folder is not registered.
  static std::string GetFileID(const char* path);

 private:
  // The normalised form of a file name: outer characters that are not
  // letters or digits dropped, pieces between "_", "-" and " " capitalised
  // and joined ("default_camera" gives "DefaultCamera"). Empty when the
  // name holds no letter or digit.
  static std::string GenerateID(const char* name);
  static void ParseDefinitions(const xml::Element& root);
  static void ParseFolder(const xml::Element& element, const std::string& path);
  static void ParseResourcesFromSubFolders(const std::string& prefix, const std::string& folder);
  static void RegisterResource(const std::string& id, const std::string& path);

  static std::unordered_set<std::string> sXMLExtensions;
  static std::unordered_map<std::string, std::string> sXMLBaseFolders;
  static std::unordered_map<std::string, std::string> sXMLSubFolders;
};

}  // namespace vlm
