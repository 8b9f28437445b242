#pragma once
#include <string>

// A folder of this user's in which the reporter keeps its files. It is opened
// once without following a link and every file is reached through that open
// folder, so that a link planted at the folder's or a file's name cannot
// redirect a write. Files are written whole: to a new temporary file beside
// them (created exclusively, owner-only), then renamed over the old one.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder();

  // Creates the missing folders of the path, each with owner-only access,
  // opens the last one without following a link, checks that it belongs to
  // this user and restricts it to its owner. False with an error text.
  bool Open(const std::string& path, std::string& error);

  // Reads a file of the folder; a missing file reads as empty. A link or
  // anything but a regular file is refused.
  bool ReadFile(const std::string& name, std::string& contents, std::string& error) const;

  // Replaces the file of the folder by one holding the contents, readable
  // by its owner only.
  bool WriteFile(const std::string& name, const std::string& contents, std::string& error) const;

 private:
  int mFd = -1;
  std::string mPath;
};
