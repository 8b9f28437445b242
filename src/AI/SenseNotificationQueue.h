#pragma once
#include <cstddef>

#include "AI/PriorityHeap.h"
#include "AI/SenseNotification.h"

namespace tvk {

// The order of the sense manager's pending notifications: by due time,
// earliest first. Notifications due at the same time come out in heap
// order, not necessarily in posting order.
struct SenseDueOrder {
  static bool Before(const SenseNotification& a, const SenseNotification& b) { return a.due < b.due; }
  static void Place(const SenseNotification&, size_t) {}
};

using SenseNotificationQueue = PriorityHeap<SenseNotification, SenseDueOrder>;

}  // namespace tvk
