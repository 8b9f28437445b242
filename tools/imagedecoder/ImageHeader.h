#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "vlm/util/ImageDecodeMessages.h"

namespace vlm {

// The size an image file declares, read from its header before the image
// library sees the file, so that a damaged or hostile header never makes it
// allocate, convert or flip an image of its claimed size.
//
// Formats are told by the file's extension, as the image library picks its
// reader: TGA, PNG, BMP, JPEG, DDS, and icons and cursors (".ico", ".cur").
// Any other extension is refused. An
// image is refused when a side (width, height, or a volume's depth) is 0
// or above the largest side allowed, or when the file holds fewer bytes
// after the header than the header's size needs: every pixel for
// uncompressed TGA, BMP and DDS (the first level), packets that reach the
// last pixel for run-length TGA, and for PNG image data of at least 1/1032 of
// the rows it unpacks to (deflate's largest ratio). Run-length BMP and JPEG
// have no such lower bound: only their sides count.
//
// Every other field the image library takes a size, count or offset from
// is checked as the library reads it, where that differs from the format's
// own rules: a BMP's colour table (at most 2^bits colours up to 8 bits a
// pixel, within the file, and every pixel of an uncompressed 8-bit image
// indexing it), a TGA's colour map (8-bit indexes, and every pixel indexing
// it, run-length packets followed) and a BMP's OS/2 header (sides read
// unsigned); a DDS's linear size (the first level's size
// exactly), its pitch (RGBBitCount, when the library reads by it, giving
// every level what it decompresses), its mipmap count (no more levels than
// the sides have), a volume's depth (whatever the flags say) and a cube
// map's (none); a JPEG's markers, walked as a decoder walks them, every
// frame header met counting, and every segment of the file (before, between
// and after the scans) lying within it.
//
// Forms the library misreads or cannot read are refused, although the
// format allows them: a DDS cube map short of faces (it takes the library
// down); a DDS of 8-bit luminance and alpha (A4L4), whose alpha the library
// misreads; a DDS whose bit masks reach past its RGBBitCount (masks of
// 24-bit colour in 16-bit pixels, say), which the library fills from the
// next pixel's bytes and, at the last pixel, from past the data; a
// colour-mapped TGA whose map entries are of other than 24 or 32
// bits (15- and 16-bit entries among them), or whose map starts at an entry
// other than 0; and a TGA of no colour indexes that holds a colour map,
// which the library reads as pixels. Two forms are not refused although the
// library may read past a file's data in them: DDS pixels of 8, 16 or 24
// bits, read 4 bytes at a time past a valid level's end (the bytes past it
// fall outside every mask), and run-length BMPs of a colour table short of
// 256, whose runs the check does not follow to their indexes. The library
// reads them in the image decoder's process (ImageDecoder.h), out of the
// game's reach, and valid ones load. A run-length BMP may also end early or
// jump with a delta, passing over pixels the file does not give: the check
// does not follow that either. Every block the library gets starts zeroed
// (ImageLibrary), so such a pixel is colour 0 of its table, the same on every
// decode, and no byte of an earlier image reaches a texture in any form.
//
// Last, an image is refused when loading it would take more than the memory
// budget: what the library holds at once for it, in its own layout (bytes a
// channel included), with every mipmap level, face and slice it reads, the
// decoder's whole-image buffers (a progressive JPEG's coefficients), and the
// copies made as the load ends (the origin flip or type conversion, and the
// texture loader's conversion to 8-bit RGB or RGBA).
//
// An icon or cursor file is read as the library's icon reader reads it:
// every image its directory lists must lie within the file, with sides from
// 1 to the largest side, a bit count of 1, 4, 8, 24 or 32 and a colour table
// as large as its pixel values need (the reader indexes it unchecked), none
// compressed as PNG, and all of them together within the budget. The sides
// given are the first image's, the one the library shows.
struct ImageHeader {
  // No format here has sides beyond this; larger limits are cut to it.
  static constexpr std::uint32_t kLargestSide = kLargestImageSide;
  // The most memory the image library may hold at once for one image: the
  // header check refuses an image that would take more, and the library's
  // allocator (ImageLibrary) refuses any request past it.
  static constexpr std::uint64_t kMemoryBudget = kImageMemoryBudget;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 1;

  // The header of the file when it is an image of a format read here with
  // every side at most maxSide and enough data for its size; otherwise none,
  // with the reason in `problem`.
  static std::optional<ImageHeader> Read(const std::string& path, std::uint32_t maxSide, std::string& problem);
  // The same for the open file `descriptor`, in the format that `name`'s
  // extension gives: the image decoder reads the descriptor the game handed
  // it, for a file the game named, and opens no file itself. The file's
  // offset is left where it was.
  static std::optional<ImageHeader> Read(const std::string& name, int descriptor, std::uint32_t maxSide,
                                         std::string& problem);
};

}  // namespace vlm
