#pragma once
// One compiled GLSL shader read from a source file of the game folder.
#include <GL/glew.h>

#include <string>

namespace tvk {

class Shader {
 public:
  // The id text is kept by pointer: callers pass texts that outlive it.
  explicit Shader(const char* resourceId = nullptr) : mResourceId(resourceId) {}
  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Creates the GL shader of the stage, reads the source and compiles it;
  // false, with the reason logged at level 8, when the file cannot be read
  // or the source does not compile.
  bool Load(const std::string& path, bool fragment);

  // The file's lines, each preceded by a line feed: "A\nB\n" reads as
  // "\nA\nB". Lines of any length are read whole, a last line without a line
  // break is kept, and a read error ends the reading. False, logged at level
  // 8, when the file cannot be opened.
  static bool ReadSource(const std::string& path, std::string& source);

  const char* mResourceId = nullptr;
  GLuint mName = 0;
  bool mFragment = false;
};

}  // namespace tvk
