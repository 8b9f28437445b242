/*
 * Records a failed assertion: it bumps a process-wide count, which GetAssertCount reads, and logs
 * the expression and message as an error without stopping the program.
 */
#include "mrl/Assert.h"

#include "mrl/LogManager.h"

namespace mrl {

namespace {
int sAssertCount = 0;
}

void Assert(const char* expression, const char* message, const char* file, int line) {
  ++sAssertCount;
  LogManager::Instance().Write(
      LogMessage{LOG_ERROR, std::string("Assertion failed: ") + expression + " - " + message, file ? file : "", line});
}

int GetAssertCount() { return sAssertCount; }

}  // namespace mrl
