/*
 * Checks the script's path, walks from the root table down its leading parts and stores a new
 * array in the last part's slot of the owner it reaches. Set calls PushSlotOwner first, which
 * leaves the owner and the name on the stack, then builds the array, then calls StoreArray. The
 * stack guard in Set restores the stack whichever step fails, and each refusal after the engine
 * check is logged through ReportRefused.
 */
#include "ObjectComponents/ScriptRootArray.h"

#include <cctype>
#include <string_view>

#include "mrl/LogManager.h"

namespace tvk::OC {

namespace {

// The words the script language reserves: a path holding one would not
// compile as script text, so it is no name here either.
constexpr std::string_view sReservedWords[] = {
    "break",   "case",     "catch",  "class",   "clone",       "continue", "const",      "default",
    "delegate", "delete",  "do",     "else",    "enum",        "extends",  "for",        "foreach",
    "function", "if",      "in",     "local",   "null",        "resume",   "return",     "switch",
    "this",    "throw",    "try",    "typeof",  "while",       "parent",   "yield",      "constructor",
    "vargc",   "vargv",    "static", "true",    "false",       "instanceof", "__LINE__", "__FILE__"};

bool IsIdentifier(std::string_view part) {
  // An empty part comes from an empty path or from a leading, trailing or doubled dot ("a..b"), so
  // such paths fail here.
  if (part.empty()) return false;
  const auto first = static_cast<unsigned char>(part.front());
  if (!(std::isalpha(first) || first == '_')) return false;
  for (const char c : part)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  for (const std::string_view word : sReservedWords)
    if (part == word) return false;
  return true;
}

std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Splits on every dot and keeps empty pieces: "g_out.units" gives "g_out" and "units", while
  // "a." gives "a" and an empty part.
  for (size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.', start)) {
    parts.push_back(path.substr(start, dot - start));
    start = dot + 1;
  }
  parts.push_back(path.substr(start));
  return parts;
}

void PushName(HSQUIRRELVM vm, std::string_view name) {
  // The length is passed, so a part need not end in a null character; each part is a view into the
  // path and ends at a dot.
  sq_pushstring(vm, name.data(), static_cast<SQInteger>(name.size()));
}

}  // namespace

bool ScriptRootArray::IsIdentifierPath(const std::string& path) {
  for (const std::string_view part : SplitPath(path))
    if (!IsIdentifier(part)) return false;
  return true;
}

void ScriptRootArray::ReportRefused(const std::string& path, const std::string& reason) {
  MRL_LOG(mrl::LOG_ERROR) << "The array \"" << path << "\" was not made: " << reason
                          << "; the root table is unchanged.";
}

bool ScriptRootArray::PushSlotOwner(HSQUIRRELVM vm, const std::string& path) {
  if (!IsIdentifierPath(path)) {
    ReportRefused(path, "the name is not an identifier or a dotted path of identifiers");
    return false;
  }
  const std::vector<std::string_view> parts = SplitPath(path);
  // For "g_out.units" the loop runs once: "g_out" is pushed and sq_get replaces it with the value
  // from the table below. Each earlier table stays on the stack, and the last one reached owns the
  // slot.
  sq_pushroottable(vm);
  for (size_t index = 0; index + 1 < parts.size(); ++index) {
    PushName(vm, parts[index]);
    if (SQ_FAILED(sq_get(vm, -2))) {
      ReportRefused(path, "\"" + std::string(parts[index]) + "\" does not exist");
      return false;
    }
    const SQObjectType type = sq_gettype(vm, -1);
    // Classes are accepted as owners as well as tables.
    if (type != OT_TABLE && type != OT_CLASS) {
      ReportRefused(path, "\"" + std::string(parts[index]) + "\" is not a table");
      return false;
    }
  }
  // Leaves the owner at -2 and the name at -1; the array that Set pushes next moves the owner to
  // -3.
  PushName(vm, parts.back());
  return true;
}

bool ScriptRootArray::StoreArray(HSQUIRRELVM vm, const std::string& path) {
  // Index -3 is the owner, under the name and the array; SQFalse asks for an ordinary, non-static
  // slot.
  if (SQ_FAILED(sq_newslot(vm, -3, SQFalse))) {
    ReportRefused(path, "its owner refused the slot");
    return false;
  }
  return true;
}

}  // namespace tvk::OC
