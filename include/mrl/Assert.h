#pragma once

namespace mrl {

// Reports a broken invariant through the log (level 8) and returns: callers
// then handle the case themselves. The count lets tests see that it fired.
void Assert(const char* expression, const char* message, const char* file, int line);
int GetAssertCount();

}  // namespace mrl

#define MRL_ASSERT(expr)                                                             \
  do {                                                                               \
    if (!(expr)) ::mrl::Assert(#expr, "Expression is false. Expected true.", __FILE__, __LINE__); \
  } while (0)
#define MRL_ASSERT_MSG(expr, msg)                                   \
  do {                                                              \
    if (!(expr)) ::mrl::Assert(#expr, (msg), __FILE__, __LINE__);   \
  } while (0)
