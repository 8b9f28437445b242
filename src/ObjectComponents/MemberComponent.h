#pragma once
#include "mrl/FileInfo.h"
#include "vlm/util/XMLObjectComponent.h"

namespace tvk::OC {

// Gives a component the standard component file: a "Component" element
// holding what the component writes into its node. XML errors in the file
// are logged at level 8 and the component keeps every value that was not
// read. The node operations, Initialise and Shutdown stay with the
// component. Base is vlm::XMLObjectComponent or one of its subclasses
// (Updatable).
template <class Base>
class WithComponentFile : public Base {
 public:
  using Base::Base;

  using Base::Deserialise;
  using Base::Serialise;

  void Serialise(const mrl::FileInfo& file) const override { this->SaveComponentFile(file); }
  void Deserialise(const mrl::FileInfo& file) override { this->LoadComponentFile(file); }
};

// The components that keep members in XML and need nothing else of a base.
using MemberComponent = WithComponentFile<vlm::XMLObjectComponent>;

}  // namespace tvk::OC
