/*
 * Reads the process's own memory map in 4096-byte chunks with open and read, and builds each line
 * in a fixed stack buffer. Each line is parsed by hand into a MappedRegion and passed to a
 * visitor, which can stop the walk. FindRegionAtOrAbove runs such a walk and stops at the first
 * readable region whose end lies above the address.
 */
#include "Core/ProcessMaps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tvk {

namespace {

// Long enough for the address columns and a path of PATH_MAX bytes.
constexpr size_t kMaxLine = 4096 + 128;

// Moves the cursor past every hex digit and leaves it on the first other character: with
// "7f00-1000", the value is 0x7f00 and the cursor stops on '-'.
bool ParseHex(const char*& cursor, uint64_t& value) {
  const char* start = cursor;
  value = 0;
  for (;; ++cursor) {
    const char c = *cursor;
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  return cursor != start;
}

void SkipBlanks(const char*& cursor) {
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
}

void SkipField(const char*& cursor) {
  while (*cursor && *cursor != ' ' && *cursor != '\t') ++cursor;
}

}  // namespace

bool ProcessMaps::ParseLine(char* line, MappedRegion& region) {
  const char* cursor = line;
  // A line reads "start-end perms offset device inode path", with the path left out for anonymous
  // memory.
  if (!ParseHex(cursor, region.start) || *cursor != '-') return false;
  ++cursor;
  if (!ParseHex(cursor, region.end) || region.end < region.start) return false;
  SkipBlanks(cursor);
  // The three permission characters are checked first, so that a short line is not read past its
  // terminator.
  if (cursor[0] == '\0' || cursor[1] == '\0' || cursor[2] == '\0') return false;
  region.readable = cursor[0] == 'r';
  region.writable = cursor[1] == 'w';
  region.executable = cursor[2] == 'x';
  SkipField(cursor);
  SkipBlanks(cursor);
  if (!ParseHex(cursor, region.offset)) return false;
  SkipBlanks(cursor);
  SkipField(cursor);  // device
  SkipBlanks(cursor);
  SkipField(cursor);  // inode
  SkipBlanks(cursor);
  // The path is the rest of the line, spaces included, and is empty when nothing follows the
  // inode.
  region.path = cursor;
  return true;
}

bool ProcessMaps::ForEachRegion(Visitor visitor, void* user) {
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;

  char chunk[4096];
  char line[kMaxLine];
  size_t lineLength = 0;
  bool overlong = false;
  bool keepGoing = true;
  bool ok = true;
  while (keepGoing) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    // A read interrupted by a signal is retried, not taken as a failure.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got && keepGoing; ++i) {
      if (chunk[i] != '\n') {
        // One byte stays free for the terminator; an overlong line is dropped whole when its
        // newline arrives.
        if (lineLength + 1 < sizeof line)
          line[lineLength++] = chunk[i];
        else
          overlong = true;
        continue;
      }
      line[lineLength] = '\0';
      MappedRegion region;
      if (!overlong && ParseLine(line, region)) keepGoing = visitor(region, user);
      lineLength = 0;
      overlong = false;
    }
  }
  close(fd);
  return ok;
}

bool ProcessMaps::FindRegionAtOrAbove(uint64_t address, MappedRegion& found) {
  struct Search {
    uint64_t address;
    MappedRegion* found;
    bool any;
  } search{address, &found, false};
  // The walk's result is not checked: a map that cannot be read leaves any false, so the search
  // reports no region.
  ForEachRegion(
      [](const MappedRegion& region, void* user) {
        auto& s = *static_cast<Search*>(user);
        // The end is exclusive: with region 1000-2000 and address 2000, that region is skipped and
        // the next readable one is taken.
        if (!region.readable || region.end <= s.address) return true;
        *s.found = region;
        s.found->path = "";  // the line buffer does not outlive the visit
        s.any = true;
        return false;  // regions come in address order: this is the first one
      },
      &search);
  return search.any;
}

}  // namespace tvk
