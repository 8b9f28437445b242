#include "Tools/ScriptBindings.h"

#include <SquirrelStd/sqstdaux.h>

#include <cstdarg>
#include <cstdio>

#include "mrl/LogText.h"

namespace tvk {

namespace {

// The name under which the hooks' lines are logged.
constexpr const char* kSourceFile = "src/Tools/ScriptBindings.cpp";
constexpr int kPrintBufferSize = 1024;

bool sPrintingError = false;
char sPrintBuffer[kPrintBufferSize];

}  // namespace

bool IsPrintingScriptError() { return sPrintingError; }

void ScriptPrintHandler(HSQUIRRELVM, const SQChar* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf cuts the text to fit and always ends it with a zero.
  std::vsnprintf(sPrintBuffer, sizeof(sPrintBuffer), format, arguments);
  va_end(arguments);
  // Scripts and the call-stack printer end their prints with a line feed
  // and set blank lines apart: each printed line is a log line of its own.
  const mrl::LogLevel level = sPrintingError ? mrl::LOG_ERROR : mrl::LOG_INFO;
  for (const std::string_view line : mrl::LogText::Lines(sPrintBuffer))
    mrl::LogLine(level, kSourceFile, __LINE__) << line;
}

SQInteger ScriptRuntimeErrorHandler(HSQUIRRELVM vm) {
  if (sq_gettop(vm) < 1) {
    return 0;
  }
  const SQChar* error = nullptr;
  if (sq_gettop(vm) >= 2 && SQ_SUCCEEDED(sq_getstring(vm, 2, &error))) {
    mrl::LogLine(mrl::LOG_ERROR, kSourceFile, __LINE__) << "A script error occured: " << error;
  } else {
    mrl::LogLine(mrl::LOG_ERROR, kSourceFile, __LINE__) << "An unknown script error occured: ";
  }
  sPrintingError = true;
  sqstd_printcallstack(vm);
  sPrintingError = false;
  return 0;
}

void ScriptCompileErrorHandler(HSQUIRRELVM, const SQChar* description, const SQChar* source, SQInteger line,
                               SQInteger) {
  const bool fromText = source == nullptr || source[0] == '\0';
  mrl::LogLine(mrl::LOG_ERROR, kSourceFile, __LINE__)
      << "Script error: " << (description ? description : "") << "(" << (fromText ? "inline" : source) << ":" << line
      << ")";
}

}  // namespace tvk
