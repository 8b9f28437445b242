/*
 * Separates a resolved contact's bodies: each moves along its own push by the depth times its
 * share of the summed inverse masses.
 */
#include "Physics/Contact.h"

#include "Physics/Body.h"
#include "Physics/PhysicsTolerances.h"

namespace tvk {

void Contact::Separate() const {
  const float inverseMassSum = first->mInverseMass + second->mInverseMass;
  if (inverseMassSum <= PHYSICS_DEPTH_TOLERANCE) return;
  // Example: inverse masses 1 and 3 with depth 0.4 move the first body 0.1 and the second 0.3.
  if (first->mPosition) *first->mPosition += pushFirst * (depth * first->mInverseMass / inverseMassSum);
  if (second->mPosition) *second->mPosition += pushSecond * (depth * second->mInverseMass / inverseMassSum);
}

}  // namespace tvk
