/*
 * Adds the component to the OCUpdateDrawHandler service's update set and removes it again. Either
 * call does nothing when that service is absent. The destructor always calls LeaveUpdateSet.
 */
#include "ObjectComponents/Updatable.h"

#include "Core/OCUpdateDrawHandler.h"
#include "mrl/Services.h"

namespace tvk::OC {

Updatable::Updatable(mrl::Object& owner, bool joinUpdateSet) : vlm::XMLObjectComponent(owner) {
  // With false, the component stays out of the set until JoinUpdateSet is called.
  if (joinUpdateSet) JoinUpdateSet();
}

Updatable::~Updatable() { LeaveUpdateSet(); }

void Updatable::JoinUpdateSet() {
  if (OCUpdateDrawHandler* handler = mrl::Services::Get<OCUpdateDrawHandler>()) handler->InsertUpdatable(this);
}

void Updatable::LeaveUpdateSet() {
  if (OCUpdateDrawHandler* handler = mrl::Services::Get<OCUpdateDrawHandler>()) handler->EraseUpdatable(this);
}

}  // namespace tvk::OC
