#pragma once
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace mrl {

// Keeps a warning that would repeat every frame to one log line: the caller
// asks First before it logs, and logs only when told so. A cause is
// remembered for its subject (the object the line is about, or null) until
// Clear says it went away; it is logged again if it comes back.
//
// The cause is kept by view: callers pass string literals or other text
// that lives as long as the record. Subjects compare by address, causes by
// text.
class LogOnce {
 public:
  // True when the cause is new for the subject; it is remembered.
  bool First(const void* subject, std::string_view cause);
  // The cause is gone for the subject.
  void Clear(const void* subject, std::string_view cause);
  // Every cause of the subject is gone.
  void ClearSubject(const void* subject);
  bool IsLogged(const void* subject, std::string_view cause) const;
  // How many causes are remembered; a record keyed by short-lived subjects
  // may be started over when it grows.
  size_t Size() const { return mLogged.size(); }
  void ClearAll() { mLogged.clear(); }

 private:
  using Entry = std::pair<const void*, std::string_view>;
  std::vector<Entry> mLogged;
};

}  // namespace mrl
