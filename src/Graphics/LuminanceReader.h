#pragma once
#include <string>
#include <vector>

#include "mrl/GameComponent.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk {

// The baked light levels of the current level: a grid of floats over the
// x-z plane, read from "levels/<level>.lmap", that the scene manager samples
// under each luminance component's model box.
//
// The file is little-endian, without a header: origin x, y, z (floats; y is
// not used), columns and rows (unsigned 32-bit), then rows × columns floats
// row by row. Cell (x, z) covers one cell size square from the origin's
// corner plus (x, z) cells and holds value z × columns + x.
//
// A file is loaded only when it has at least one row and one column, no
// more than kMaxCells cells (a 4096 × 4096 map, 64 MiB of values), is
// exactly as long as its counts say and every value is finite; anything else is refused with a level-4 line naming
// the file, and the reader stays without a map (every sample 0).
class LuminanceReader : public mrl::GameComponent {
 public:
  static constexpr size_t kHeaderSize = 20;
  // The most cells a map may have: bounds the memory a map holds and the
  // cells a sample can walk.
  static constexpr mrl::Uint64 kMaxCells = mrl::Uint64{1} << 24;

  explicit LuminanceReader(mrl::Game& game);
  ~LuminanceReader() override;

  // Frees the map.
  void Shutdown() override;

  // Loads the map of the level the level manager has loaded, replacing
  // the map held (none is held after a failure).
  void Load();
  // Loads the map at the path; false, with a level-4 line naming the path,
  // when the file is missing or refused.
  bool LoadFile(const std::string& path);
  // Forgets the map: rows and columns 0.
  void Unload();
  bool HasMap() const { return mHasMap; }

  // The light over the box's x-z footprint, weighted by area; the parts of
  // the box off the map add nothing. A box with no x or z extent samples
  // the cell under its centre (0 off the map); a box with a coordinate that
  // is not finite samples 0. Only the cells under the box are visited.
  float Sample(const mrl::Vector3<float>& min, const mrl::Vector3<float>& max) const;
  // The value of one cell, 0 off the map.
  float CellValue(mrl::Int64 x, mrl::Int64 z) const;

  std::vector<float> mValues;
  // The side of one map cell in world units.
  float mCellSize = 1.0f;
  mrl::Uint32 mRows = 0;
  mrl::Uint32 mColumns = 0;
  mrl::Vector3<float> mOrigin{0.0f, 0.0f, 0.0f};

 private:
  // The cell range [first, last] along one axis under [low, high] (in cells
  // from the origin), clipped to [0, count); empty when first > last.
  struct CellSpan {
    mrl::Int64 first = 0;
    mrl::Int64 last = -1;
  };
  static CellSpan SpanOver(double low, double high, mrl::Uint32 count);
  float SamplePoint(double x, double z) const;

  bool mHasMap = false;
};

}  // namespace tvk
