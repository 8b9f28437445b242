#pragma once
#include <cstddef>
#include <cstdint>

namespace tvk {

// One line of /proc/self/maps. The path points into the reader's line buffer
// and is valid only during the visit; it is empty for anonymous memory.
struct MappedRegion {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t offset = 0;
  bool readable = false;
  bool writable = false;
  bool executable = false;
  const char* path = "";
};

// Reads the memory map of the running process with plain system calls and no
// heap, so that a crash handler can use it.
class ProcessMaps {
 public:
  // Return false from the visitor to stop early.
  using Visitor = bool (*)(const MappedRegion& region, void* user);

  // Calls the visitor for each region in address order. False when the map
  // could not be read.
  static bool ForEachRegion(Visitor visitor, void* user);

  // Parses one line (without its newline); false for a malformed line.
  // The path of the region points into the line.
  static bool ParseLine(char* line, MappedRegion& region);

  // The readable region holding the address, or, when the address lies in
  // no region (a stack pointer that ran past the end of its stack), the
  // lowest readable region above it. False when neither exists.
  static bool FindRegionAtOrAbove(uint64_t address, MappedRegion& found);
};

}  // namespace tvk
