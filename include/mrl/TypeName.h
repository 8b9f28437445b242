#pragma once
#include <string_view>

namespace mrl {

namespace detail {

// The compiler's own spelling of T, taken from the signature of this function.
template <typename T>
constexpr std::string_view QualifiedTypeName() {
#if defined(__clang__) || defined(__GNUC__)
  constexpr std::string_view signature = __PRETTY_FUNCTION__;
  constexpr std::string_view prefix = "T = ";
  constexpr size_t begin = signature.find(prefix) + prefix.size();
  // GCC closes with ';' or ']' (other template arguments follow with ';'), Clang with ']'.
  constexpr size_t end = signature.find_first_of(";]", begin);
  return signature.substr(begin, end - begin);
#elif defined(_MSC_VER)
  constexpr std::string_view signature = __FUNCSIG__;
  constexpr std::string_view prefix = "QualifiedTypeName<";
  size_t begin = signature.find(prefix) + prefix.size();
  for (std::string_view keyword : {"class ", "struct ", "enum "})
    if (signature.substr(begin, keyword.size()) == keyword) begin += keyword.size();
  const size_t end = signature.rfind(">(void)");
  return signature.substr(begin, end - begin);
#else
#error "mrl::TypeName needs __PRETTY_FUNCTION__ or __FUNCSIG__"
#endif
}

// Drops every enclosing namespace or class: the text after the last "::"
// that is not inside template arguments.
constexpr std::string_view StripScopes(std::string_view name) {
  size_t start = 0;
  int depth = 0;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<' || name[i] == '(') ++depth;
    else if (name[i] == '>' || name[i] == ')') --depth;
    else if (depth == 0 && name[i] == ':' && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

}  // namespace detail

// The bare class name of T, without namespaces or enclosing classes:
// TypeName<vlm::GameWindow>() is "GameWindow". Computed at compile time from
// the compiler's spelling of the type, so it always follows renames.
template <typename T>
constexpr std::string_view TypeName() {
  return detail::StripScopes(detail::QualifiedTypeName<T>());
}

}  // namespace mrl
