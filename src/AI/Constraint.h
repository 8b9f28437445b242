#pragma once
#include "AI/Goal.h"
#include "AI/TaskFactoryRegistry.h"
#include "mrl/Hash.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Node.h"

namespace mrl {
class FileInfo;
}

namespace tvk {

namespace OC {
class Steering;
}

// Watches one danger for a steered object and, while it holds, rewrites the
// object's working goal for the frame. The Steering component asks its
// constraints in list order; the first violated one rewrites the goal.
// Constraints are made by name through the constraint registry
// (TaskFactoryRegistry<Constraint>) and owned by one Steering component.
//
// XML: the element "Constraint" (attribute "name" = the factory name) holds
// the members; the file form is a document whose root is that element.
class Constraint {
 public:
  using RegistryBase = Constraint;
  static constexpr const char* kElement = "Constraint";

  Constraint() = default;
  virtual ~Constraint() = default;
  Constraint(const Constraint&) = delete;
  Constraint& operator=(const Constraint&) = delete;

  virtual bool IsViolated(OC::Steering& steering) = 0;
  // Rewrites the goal with the constraint's suggestion; gives it back.
  virtual Goal& SuggestGoal(Goal& goal) = 0;
  // Appends the element "Constraint" with the constraint's name and members.
  virtual void Serialise(vlm::xml::Node& parent) const = 0;
  // A document holding what Serialise(Node) appends.
  virtual void Serialise(const mrl::FileInfo& file) const;
  // Members missing from the element keep their values.
  virtual void Deserialise(const vlm::xml::Element& element) = 0;
  // Reads the file's first "Constraint" element with Deserialise(Element).
  virtual void Deserialise(const mrl::FileInfo& file);
  // The name the constraint is registered under.
  virtual const char* GetFactoryName() const = 0;
};

// A static object in the source file of each constraint class: registers T
// under its factory name in the constraint registry.
template <class T>
struct ConstraintRegistration {
  explicit ConstraintRegistration(const char* name) {
    TaskFactoryRegistry<Constraint>::Instance().Register(mrl::Hash(name),
                                                         [] { return static_cast<Constraint*>(new T()); });
  }
};

}  // namespace tvk
