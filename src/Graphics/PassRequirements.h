#pragma once
#include <initializer_list>

#include "mrl/LogOnce.h"

namespace tvk {

class FrameBuffer;
class ShaderProgram;
class Texture;

// What a render pass needs before it may draw: its programs linked, its
// targets and textures there. A pass asks before every draw; when something
// is missing the pass draws nothing that frame and the frame goes on with
// the next pass. Each missing thing is logged once (level 8, naming the pass
// and the thing), not every frame; one that comes back and goes missing
// again is logged again.
class PassRequirements {
 public:
  // Kind and name are string literals: nothing is built unless logged.
  struct Requirement {
    const char* mKind;
    const char* mName;
    // What is wrong when it is not present: "is missing", ...
    const char* mProblem;
    bool mPresent;
  };

  // The name is kept by pointer: passes give string literals.
  explicit PassRequirements(const char* passName) : mPassName(passName) {}

  static Requirement Program(const ShaderProgram* program, const char* name);
  static Requirement Target(const Texture* texture, const char* name);
  static Requirement Target(const FrameBuffer* frameBuffer, const char* name);

  // True when every requirement is present; logs those newly missing.
  bool Met(std::initializer_list<Requirement> requirements);

  // Whether the program exists, holds a vertex and a fragment shader (a
  // shader that failed to compile is left out, and GL links a program
  // without a fragment stage all the same) and its last link succeeded.
  static bool IsUsable(const ShaderProgram* program);

 private:
  const char* mPassName;
  // Missing and logged, until present again: the kind (one literal each) is
  // the subject, the name the cause.
  mrl::LogOnce mReported;
};

}  // namespace tvk
