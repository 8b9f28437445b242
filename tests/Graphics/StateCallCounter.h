#pragma once
// Counts the calls of the graphics manager's render-state cache: a test
// swaps CountingStateCalls() into GraphicsManager::mStateCalls, zeroes
// sStateCalls, runs the code under test and puts
// GraphicsManager::sGLStateCalls back. The counted calls do not reach GL.
#include "Graphics/GraphicsManager.h"

namespace tvk::test {

inline int sStateCalls = 0;

inline GraphicsManager::StateCalls CountingStateCalls() {
  return {[](GLenum) { ++sStateCalls; },
          [](GLenum) { ++sStateCalls; },
          [](GLboolean) { ++sStateCalls; },
          [](GLboolean, GLboolean, GLboolean, GLboolean) { ++sStateCalls; },
          [](GLenum) { ++sStateCalls; },
          [](GLenum) { ++sStateCalls; },
          [](GLenum, GLenum) { ++sStateCalls; },
          [](const GLfloat*) { ++sStateCalls; },
          [](GLenum) { ++sStateCalls; }};
}

}  // namespace tvk::test
