#pragma once
#include <string>

#include "mrl/Types.h"
#include "ObjectComponents/MemberComponent.h"

namespace tvk::OC {

// A point of interest: a free type name (a category) with its name hash.
// Path costs (Type_Cost) look the type name up. In the group "Type_POI"
// from Initialise to Shutdown.
class Type_POI final : public MemberComponent {
 public:
  explicit Type_POI(mrl::Object& owner);
  ~Type_POI() override;

  using MemberComponent::Deserialise;
  using MemberComponent::Serialise;

  // Joins the group; hashes a non-empty type.
  void Initialise() override;
  void Shutdown() override;
  // "Type" (String). Reading changes the type but not its hash, which
  // follows at the next Initialise or SetType.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  const std::string& GetType() const { return mType; }
  // Takes the type and its hash (also for the empty type); returns the hash.
  mrl::Uint32 SetType(const std::string& type);
  mrl::Uint32 GetTypeHash() const { return mTypeHash; }

  mrl::Uint32 mTypeHash = 0;
  std::string mType;
};

}  // namespace tvk::OC
