#pragma once
// What the level and checkpoint benchmarks share: a wall clock and a
// generated level file of many simple objects.
#include <chrono>
#include <fstream>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A 128 × 128 level of objects "obj<i>", each with a Transform set out on a
// grid of 100 columns and a component of the given type.
inline void WriteGeneratedLevel(const std::string& path, int objectCount, const std::string& componentType) {
  std::ofstream file(path);
  file << "<Level><Properties><Uint32 name=\"GridWidth\">128</Uint32><Uint32 name=\"GridHeight\">128</Uint32>"
          "</Properties><Objects>";
  for (int index = 0; index < objectCount; ++index) {
    file << "<Object name=\"obj" << index << "\"><Component type=\"Transform\"><Vector3 name=\"Position\">"
         << "<Float32 name=\"X\">" << index % 100 << "</Float32><Float32 name=\"Y\">0</Float32>"
         << "<Float32 name=\"Z\">" << index / 100 << "</Float32></Vector3></Component>"
         << "<Component type=\"" << componentType << "\"/></Object>";
  }
  file << "</Objects></Level>";
}

}  // namespace bench
