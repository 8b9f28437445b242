/*
 * Reads the faulting thread's instruction and stack pointers from its saved signal context on
 * x86-64, giving 0 when no context was captured.
 */
#include "Core/CrashContext.h"

namespace tvk {

#if defined(__x86_64__)
uint64_t CrashContext::InstructionPointer() const {
  return context ? static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RIP]) : 0;
}
uint64_t CrashContext::StackPointer() const {
  return context ? static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RSP]) : 0;
}
#else
#error "The crash handler knows the registers of x86-64 only."
#endif

}  // namespace tvk
