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
// it was.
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

 private:
  bool Fail(const std::string& what, int error);

  std::string mPath;
  mode_t mMode;
  std::string mError;
};

}  // namespace mrl
