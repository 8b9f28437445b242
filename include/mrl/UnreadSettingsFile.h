#pragma once
#include <string>
#include <string_view>

namespace mrl {

// A settings file that exists but could not be read as a whole (it could not
// be opened, or it is cut short, empty or garbage) may still hold the
// player's settings: the first save of the run keeps its bytes aside in the
// same folder, under a fresh name the log gives ("sound.cfg.unread",
// "sound.cfg.unread-2", ...), before the new file takes its place. Where
// they cannot be kept, the save must leave the old file alone.
//
// A file that was read, or that does not exist, is saved as before. A link
// at the settings name is not kept: it holds none of the player's bytes, and
// the file writer replaces the link itself, never its target.
class UnreadSettingsFile {
 public:
  // Tried in turn after the plain ".unread" name; never more names than this.
  static constexpr unsigned sMaxKeptNames = 100;

  // A load starts: what an earlier one could not read is forgotten.
  void Clear() { mUnreadPath.clear(); }
  // The load of the file at the path failed as a whole.
  void LoadFailed(std::string_view path);
  // Asked by a save before it replaces the file at the path: keeps the
  // bytes of a file that could not be read aside, once, with a line naming
  // both. False, with a line, when they could not be kept: the save must
  // then not replace the file. True otherwise.
  bool KeepAsideBeforeSave(std::string_view path);
  // Where the last bytes were kept; empty when none were.
  const std::string& GetKeptPath() const { return mKeptPath; }

 private:
  bool KeepAside(const std::string& path);

  std::string mUnreadPath;
  std::string mKeptPath;
};

}  // namespace mrl
