#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>

namespace mrl {

// Replaces a file whole, so that a crash or a full disk never leaves it
// truncated and a link planted at its name is never followed.
//
// The content goes to a new temporary file in the target's folder (created
// exclusively, never through a link, with the given mode), is flushed to
// disk, and the temporary file is then renamed over the target. A rename
// replaces a link at the target itself, not the file the link points to.
// On any failure the temporary file is removed and the old file is left as
// it was. The target's folder is opened through FolderWalk: below the
// per-user folder no link on its path is followed.
class AtomicFileWriter {
 public:
  static constexpr mode_t sDefaultMode = 0600;

  explicit AtomicFileWriter(std::string_view path, mode_t mode = sDefaultMode);

  // Writes the whole content; false on failure, with the reason in GetError.
  bool Write(std::string_view content);

  const std::string& GetPath() const { return mPath; }
  // The last failure, naming the file and the system's reason; empty after
  // a successful write.
  const std::string& GetError() const { return mError; }

  // Whether a file can be written in the folder now: a temporary file is
  // made there as a write makes one (the folder opened the same way, missing
  // folders made with createMode when it is not 0) and removed again. Empty
  // when it can; else the reason, for a log line or the player: why the
  // folder cannot be made, opened or written. A check killed half-way
  // leaves a temporary file that RemoveStaleTemporaries removes.
  static std::string CheckFolder(std::string_view folder, mode_t createMode = 0);

  // Removes the temporary files (".NAME.tmp-PID-N-A") that writes of
  // processes no longer running left behind when they were killed before
  // their rename, in the folder and the folders below it (links are never
  // entered, and only regular files are removed). Everything else stays: a
  // running process's temporary file, a name that only looks alike. Returns
  // how many were removed.
  static size_t RemoveStaleTemporaries(std::string_view folder);
  // How many folders deep the search goes below the folder.
  static constexpr unsigned sStaleSearchDepth = 8;

 private:
  bool Fail(const std::string& what, int error);

  std::string mPath;
  mode_t mMode;
  std::string mError;
};

}  // namespace mrl
