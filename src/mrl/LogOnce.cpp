/*
 * Remembers which subject and cause pairs have been logged, so a message is written once per pair;
 * Clear and ClearSubject let one pair or a whole subject log again.
 */
#include "mrl/LogOnce.h"

#include <algorithm>

namespace mrl {

bool LogOnce::First(const void* subject, std::string_view cause) {
  if (IsLogged(subject, cause)) return false;
  mLogged.emplace_back(subject, cause);
  return true;
}

void LogOnce::Clear(const void* subject, std::string_view cause) { std::erase(mLogged, Entry{subject, cause}); }

void LogOnce::ClearSubject(const void* subject) {
  std::erase_if(mLogged, [subject](const Entry& entry) { return entry.first == subject; });
}

bool LogOnce::IsLogged(const void* subject, std::string_view cause) const {
  return std::find(mLogged.begin(), mLogged.end(), Entry{subject, cause}) != mLogged.end();
}

}  // namespace mrl
