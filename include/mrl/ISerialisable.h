#pragma once

namespace mrl {

class FileInfo;

// Something that writes itself to a file and reads itself back.
class ISerialisable {
 public:
  virtual ~ISerialisable() = default;
  virtual void Serialise(const FileInfo& file) const = 0;
  virtual void Deserialise(const FileInfo& file) = 0;
};

}  // namespace mrl
