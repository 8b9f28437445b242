/*
 * Loads a level's baked light map into a row-major grid of floats and answers area-weighted
 * samples over it. LoadFile reads the whole file and checks its size against the counts in its
 * header. It then checks every value and the origin, and only after that fills mValues, mRows,
 * mColumns and mHasMap, so a refused file leaves the reader as Unload left it. Sample turns a
 * box's x-z corners into cell coordinates and clips each axis with SpanOver. It then sums each
 * visited cell's value, read through CellValue, times the part of that cell the box covers.
 */
#include "Graphics/LuminanceReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>

#include "Core/LevelManager.h"
#include "mrl/CountFits.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"

namespace tvk {

namespace {

// Assembles the four bytes little-endian whatever the host's byte order: bytes 01 00 00 00 give 1.
mrl::Uint32 ReadUint32(const unsigned char* bytes) {
  return static_cast<mrl::Uint32>(bytes[0]) | static_cast<mrl::Uint32>(bytes[1]) << 8 |
         static_cast<mrl::Uint32>(bytes[2]) << 16 | static_cast<mrl::Uint32>(bytes[3]) << 24;
}

// Reinterprets those bits as a float, so a file value may come out NaN or infinite; LoadFile
// checks for that.
float ReadFloat(const unsigned char* bytes) { return std::bit_cast<float>(ReadUint32(bytes)); }

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
  // Opened at its end so tellg gives the size; seekg(0) then returns to the start for the single
  // read.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  const std::streamoff size = file.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<size_t>(size));
  file.seekg(0);
  return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()), size));
}

// Whether the counts fit the cell limit and the file holds exactly that
// many values after its header. A zero count is refused too: a map of no
// cells along one side would still have its other side walked by Sample.
bool CountsMatchFile(mrl::Uint32 rows, mrl::Uint32 columns, size_t fileSize) {
  // Multiplied in 64 bits, since the product of two 32-bit counts can overflow 32 bits.
  const mrl::Uint64 cells = static_cast<mrl::Uint64>(rows) * columns;
  // The caller has already refused files shorter than the header, so this subtraction never wraps.
  const mrl::Uint64 valueBytes = fileSize - LuminanceReader::kHeaderSize;
  return cells != 0 && mrl::CountFits(cells, 4, valueBytes, LuminanceReader::kMaxCells) && cells * 4 == valueBytes;
}

}  // namespace

LuminanceReader::LuminanceReader(mrl::Game& game) : mrl::GameComponent(game) {}

LuminanceReader::~LuminanceReader() = default;

void LuminanceReader::Shutdown() { Unload(); }

void LuminanceReader::Unload() {
  mValues.clear();
  mValues.shrink_to_fit();
  mRows = 0;
  mColumns = 0;
  mHasMap = false;
}

void LuminanceReader::Load() {
  // Drops the old map first, so any early return below leaves none.
  Unload();
  const LevelManager* levels = mrl::Services::Get<LevelManager>();
  if (!levels || levels->GetCurrentLevel().empty()) {
    MRL_LOG(mrl::LOG_WARNING) << "Could not find map since there is no current loaded level.";
    return;
  }
  LoadFile("levels/" + levels->GetCurrentLevel() + ".lmap");
}

bool LuminanceReader::LoadFile(const std::string& path) {
  Unload();
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, bytes)) {
    MRL_LOG(mrl::LOG_WARNING) << "Could not find map for: " << path;
    return false;
  }
  if (bytes.size() < kHeaderSize) {
    MRL_LOG(mrl::LOG_WARNING) << "Luminance map " << path << " refused: " << bytes.size()
                              << " bytes, shorter than its header.";
    return false;
  }
  // The header holds the origin's three floats at bytes 0, 4 and 8, then the column count at 12
  // and the row count at 16.
  const mrl::Uint32 columns = ReadUint32(&bytes[12]);
  const mrl::Uint32 rows = ReadUint32(&bytes[16]);
  if (!CountsMatchFile(rows, columns, bytes.size())) {
    MRL_LOG(mrl::LOG_WARNING) << "Luminance map " << path << " refused: " << columns << " columns by " << rows
                              << " rows do not match its " << bytes.size()
                              << " bytes (at least one of each and at most " << kMaxCells << " cells).";
    return false;
  }
  // Decoded into a local vector, so a non-finite value found halfway leaves mValues untouched.
  std::vector<float> values(static_cast<size_t>(rows) * columns);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = ReadFloat(&bytes[kHeaderSize + 4 * i]);
    if (!std::isfinite(values[i])) {
      MRL_LOG(mrl::LOG_WARNING) << "Luminance map " << path << " refused: value " << i << " is not finite.";
      return false;
    }
  }
  mOrigin = {ReadFloat(&bytes[0]), ReadFloat(&bytes[4]), ReadFloat(&bytes[8])};
  // Only x and z are checked, because Sample never reads the origin's y.
  if (!std::isfinite(mOrigin.x) || !std::isfinite(mOrigin.z)) {
    MRL_LOG(mrl::LOG_WARNING) << "Luminance map " << path << " refused: its origin is not finite.";
    return false;
  }
  mValues = std::move(values);
  mRows = rows;
  mColumns = columns;
  mHasMap = true;
  MRL_LOG(mrl::LOG_INFO) << "Loaded luminance map from: " << path;
  return true;
}

float LuminanceReader::CellValue(mrl::Int64 x, mrl::Int64 z) const {
  // Signed 64-bit arguments let a negative or far index be compared against the counts without
  // wrapping.
  if (x < 0 || z < 0 || x >= mColumns || z >= mRows) return 0.0f;
  return mValues[static_cast<size_t>(z) * mColumns + static_cast<size_t>(x)];
}

// Clipped in floating point first, so a far or huge box never reaches an
// integer conversion out of range and never walks cells off the map.
LuminanceReader::CellSpan LuminanceReader::SpanOver(double low, double high, mrl::Uint32 count) {
  const double clippedLow = std::max(low, 0.0);
  const double clippedHigh = std::min(high, static_cast<double>(count));
  if (count == 0 || clippedLow >= clippedHigh) return {};
  CellSpan span;
  span.first = static_cast<mrl::Int64>(std::floor(clippedLow));
  // Example: low -3.0, high 1.5 and count 4 clip to [0, 1.5], giving cells 0 to 1. A high exactly
  // on a boundary, such as 2.0, still puts cell 2 in last; Sample then gives that cell zero width,
  // so it adds nothing.
  span.last = std::min(static_cast<mrl::Int64>(std::floor(clippedHigh)), static_cast<mrl::Int64>(count) - 1);
  return span;
}

float LuminanceReader::SamplePoint(double x, double z) const {
  // Checked in floating point before the cast, which truncates toward zero and so equals floor for
  // the non-negative values left.
  if (x < 0.0 || z < 0.0 || x >= mColumns || z >= mRows) return 0.0f;
  return CellValue(static_cast<mrl::Int64>(x), static_cast<mrl::Int64>(z));
}

float LuminanceReader::Sample(const mrl::Vector3<float>& min, const mrl::Vector3<float>& max) const {
  if (!mHasMap) return 0.0f;
  const double cell = mCellSize;
  const double x0 = (static_cast<double>(min.x) - mOrigin.x) / cell;
  const double x1 = (static_cast<double>(max.x) - mOrigin.x) / cell;
  const double z0 = (static_cast<double>(min.z) - mOrigin.z) / cell;
  const double z1 = (static_cast<double>(max.z) - mOrigin.z) / cell;
  // A cell size of 0 or a huge coordinate makes these infinite or NaN, and the sample is then 0.
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(z0) || !std::isfinite(z1)) return 0.0f;
  // A box with min above max on an axis gets a negative extent and falls to the point sample
  // below.
  const double width = x1 - x0;
  const double depth = z1 - z0;
  // No extent: no area to weigh by; the point under the box's centre.
  if (!(width > 0.0) || !(depth > 0.0)) return SamplePoint((x0 + x1) / 2.0, (z0 + z1) / 2.0);
  const CellSpan xs = SpanOver(x0, x1, mColumns);
  const CellSpan zs = SpanOver(z0, z1, mRows);
  double sum = 0.0;
  for (mrl::Int64 z = zs.first; z <= zs.last; ++z) {
    // The part of row z inside [z0, z1]: at most 1, and 0 for a row that only touches the box's
    // edge.
    const double clippedDepth = std::min(z1, static_cast<double>(z + 1)) - std::max(z0, static_cast<double>(z));
    for (mrl::Int64 x = xs.first; x <= xs.last; ++x) {
      const double clippedWidth = std::min(x1, static_cast<double>(x + 1)) - std::max(x0, static_cast<double>(x));
      sum += CellValue(x, z) * clippedWidth * clippedDepth;
    }
  }
  // Divided by the whole box's area, not only the area on the map, so the off-map part counts as
  // 0. Example: box x 0.5 to 2.5, z 0 to 1, origin 0, cell size 1. Cells 0, 1 and 2 get widths
  // 0.5, 1 and 0.5, and the result is (0.5·v0 + v1 + 0.5·v2) / 2.
  return static_cast<float>(sum / (width * depth));
}

}  // namespace tvk
