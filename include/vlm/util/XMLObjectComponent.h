#pragma once
#include "mrl/ObjectComponent.h"
#include "vlm/util/XMLSerialisable.h"

namespace mrl {
class FileInfo;
class Object;
}  // namespace mrl

namespace vlm {

// The base of every object component that lives in object files: a base
// library component that also writes its members into, and reads them from,
// its "Component" element. Initialise, Shutdown and both XML operations are
// left to the component; the file operations keep the base library's
// defaults, and a component that has a file form implements them with
// SaveComponentFile and LoadComponentFile.
class XMLObjectComponent : public mrl::ObjectComponent, public XMLSerialisable {
 public:
  explicit XMLObjectComponent(mrl::Object& owner);
  ~XMLObjectComponent() override;

  // Both bases name their operations Serialise and Deserialise: keep all
  // four visible.
  using mrl::ObjectComponent::Deserialise;
  using mrl::ObjectComponent::Serialise;
  using XMLSerialisable::Deserialise;
  using XMLSerialisable::Serialise;

 protected:
  // The component alone as a file: a document whose root element is
  // "Component" holding what Serialise to a node writes. XML errors are
  // logged at level 8 and give false (no file is then written).
  bool SaveComponentFile(const mrl::FileInfo& file) const;
  // Reads the first "Component" element of the file through Deserialise
  // from a node. XML errors are logged and give false; the component keeps
  // every value that was not read.
  bool LoadComponentFile(const mrl::FileInfo& file);
};

}  // namespace vlm
