// SPDX-License-Identifier: MIT
#include "library/picture_file.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace quarvik::library {
namespace {

// Builds Windows .bmp and .cur files in memory from a PixelMap. Both encoders check their input
// first, then work out all sizes and offsets, because the headers at the front already state them,
// and then append the bytes in file order to one string. LittleEndian writes the headers and
// palettes into that string while IndexedRows appends packed pixel rows to the same string, so the
// order of the calls is the layout of the file. Input that does not fit the format raises
// std::invalid_argument before any byte is written.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

class LittleEndian {
 public:
  explicit LittleEndian(std::string& out) : out_(out) {}
  void U8(uint32_t v) { out_.push_back(static_cast<char>(v & 0xFF)); }
  // Low byte first, whatever the byte order of the machine: 0x1234 becomes 34 12. U8 masks its
  // argument, so the upper bits need no clearing here.
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  // Palette entries are stored blue, green, red and a reserved zero byte, the reverse of the field
  // order in Rgb.
  void Rgbq(const Rgb& c) {
    U8(c.blue);
    U8(c.green);
    U8(c.red);
    U8(0);
  }

 private:
  // Held by reference, so the string must outlive the writer and may be appended to directly
  // between calls.
  std::string& out_;
};

// Bytes per row of `bits` per pixel, padded to whole 32-bit words.
uint32_t RowBytes(int32_t width, int bits) {
  // Adding 31 before the division rounds up. Three pixels of 24 bits are 72 bits: (72 + 31) / 32 =
  // 3 words, or 12 bytes, of which 9 hold pixels.
  return ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
}

// BITMAPINFOHEADER, uncompressed.
void InfoHeader(LittleEndian& out, int32_t width, int32_t height, int bits,
                uint32_t image_size, uint32_t colours_used) {
  out.U32(kInfoHeaderSize);
  out.U32(static_cast<uint32_t>(width));
  out.U32(static_cast<uint32_t>(height));  // positive: rows bottom-up
  out.U16(1);                              // planes
  out.U16(static_cast<uint32_t>(bits));
  out.U32(0);  // BI_RGB
  out.U32(image_size);
  out.U32(kPixelsPerMetre);
  out.U32(kPixelsPerMetre);
  out.U32(colours_used);
  out.U32(0);  // all colours important
}

// The pixel rows, bottom-up, each packed at `bits` per pixel from the
// indices `index_of(x, y)` gives and padded to whole words.
template <class IndexOf>
void IndexedRows(std::string& out, const PixelMap& map, int bits,
                 IndexOf index_of) {
  const uint32_t row_bytes = RowBytes(map.width, bits);
  for (int32_t y = map.height - 1; y >= 0; --y) {
    // The row starts zeroed because pixels are merged in with OR; this also leaves the padding
    // bytes zero.
    std::string row(row_bytes, '\0');
    for (int32_t x = 0; x < map.width; ++x) {
      const uint32_t bit = static_cast<uint32_t>(x) * bits;
      const uint32_t value = index_of(x, y);
      // The leftmost pixel takes the highest bits of a byte. At 4 bits, x = 0 shifts by 4 and x =
      // 1 by 0, both in byte 0; at 1 bit, x = 10 lands in byte 1, shifted by 5. A value must fit
      // in `bits`, or it would spill into its neighbour.
      row[bit / 8] = static_cast<char>(static_cast<uint8_t>(row[bit / 8]) |
                                       (value << (8 - bits - bit % 8)));
    }
    out += row;
  }
}

// Looks at the colour table, not at the pixels, so a transparent entry is refused even if no pixel
// uses it. The encoder relies on this when it dereferences colours without a test.
void RequireOpaque(const PixelMap& map) {
  if (std::ranges::any_of(map.colours, [](const std::optional<Rgb>& colour) {
        return !colour.has_value();
      })) {
    throw std::invalid_argument("a bitmap has no transparent colour");
  }
}

}  // namespace

std::string EncodeBitmapFile(const PixelMap& map, int bits_per_pixel) {
  if (bits_per_pixel != 24 && bits_per_pixel != 8) {
    throw std::invalid_argument("a bitmap is written in 24 or 8 bits");
  }
  RequireOpaque(map);
  if (map.colours.size() > 256) {
    throw std::invalid_argument("more than 256 colours for a palette");
  }
  const uint32_t palette_entries = bits_per_pixel == 8 ? 256 : 0;
  const uint32_t image_size = RowBytes(map.width, bits_per_pixel) * map.height;
  // Where the pixels begin: 14 + 40 = 54 bytes in for 24 bits, and 54 + 4 * 256 = 1078 for 8 bits.
  const uint32_t offset =
      kFileHeaderSize + kInfoHeaderSize + 4 * palette_entries;

  std::string file;
  file.reserve(offset + image_size);
  LittleEndian out(file);
  out.U8('B');
  out.U8('M');
  out.U32(offset + image_size);
  out.U32(0);  // two reserved words
  out.U32(offset);
  InfoHeader(out, map.width, map.height, bits_per_pixel, image_size,
             palette_entries);
  if (bits_per_pixel == 8) {
    for (uint32_t i = 0; i < palette_entries; ++i) {
      // Slots past the map's own colours are filled with black, since the offset written above
      // counts a full table of 256.
      out.Rgbq(i < map.colours.size() ? *map.colours[i] : Rgb{});
    }
    IndexedRows(file, map, 8, [&map](int32_t x, int32_t y) {
      return map.pixels[static_cast<size_t>(y) * map.width + x];
    });
    return file;
  }
  for (int32_t y = map.height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < map.width; ++x) {
      const Rgb& c = *map.At(x, y);
      out.U8(c.blue);
      out.U8(c.green);
      out.U8(c.red);
    }
    // Pads to the row length RowBytes gave: for width 3 the count starts at 9 and zeros are
    // written at 9, 10 and 11, making 12 bytes.
    for (uint32_t pad = map.width * 3; pad % 4 != 0; ++pad) out.U8(0);
  }
  return file;
}

std::string EncodeCursorFile(const PixelMap& map, int32_t hot_x,
                             int32_t hot_y) {
  if (map.width > 256 || map.height > 256) {
    throw std::invalid_argument("a cursor is at most 256 pixels wide and high");
  }
  if (hot_x < 0 || hot_y < 0 || hot_x >= map.width || hot_y >= map.height) {
    throw std::invalid_argument("the hot spot lies outside the cursor");
  }
  // Black first: the colour of transparent pixels.
  std::vector<Rgb> palette = {Rgb{}};
  // Translates an index of the map's table into a palette slot. Transparent entries are skipped
  // below and so keep slot 0, black.
  std::vector<uint8_t> slot_of(map.colours.size(), 0);
  for (size_t i = 0; i < map.colours.size(); ++i) {
    if (!map.colours[i]) continue;
    // Equal colours share a slot, and an opaque black entry also gets slot 0; only the mask then
    // tells it from a transparent one.
    auto found = std::ranges::find(palette, *map.colours[i]);
    if (found == palette.end()) {
      if (palette.size() == 16) {
        throw std::invalid_argument("more than 16 colours for a cursor");
      }
      palette.push_back(*map.colours[i]);
      found = palette.end() - 1;
    }
    slot_of[i] = static_cast<uint8_t>(found - palette.begin());
  }
  // Padded only after the colours are collected, so that the limit above counts real colours. The
  // file always carries all 16 entries, as image_size assumes.
  palette.resize(16);

  const uint32_t xor_size = RowBytes(map.width, 4) * map.height;
  const uint32_t and_size = RowBytes(map.width, 1) * map.height;
  // For a 32 by 32 cursor: colour rows 16 * 32 = 512, mask rows 4 * 32 = 128, so 40 + 64 + 512 +
  // 128 = 744 bytes.
  const uint32_t image_size = kInfoHeaderSize + 4 * 16 + xor_size + and_size;
  constexpr uint32_t kDirectorySize = 6 + 16;

  std::string file;
  file.reserve(kDirectorySize + image_size);
  LittleEndian out(file);
  // ICONDIR: reserved, type 2 (cursor), one image.
  out.U16(0);
  out.U16(2);
  out.U16(1);
  // Its entry: size (0 means 256), colour count, reserved, hot spot.
  out.U8(static_cast<uint32_t>(map.width) & 0xFF);
  // A height of 256 becomes 0 here, which is how the one-byte field expresses it.
  out.U8(static_cast<uint32_t>(map.height) & 0xFF);
  out.U8(16);
  out.U8(0);
  out.U16(static_cast<uint32_t>(hot_x));
  out.U16(static_cast<uint32_t>(hot_y));
  out.U32(image_size);
  out.U32(kDirectorySize);
  // The image: the header counts the colour rows and the mask rows.
  InfoHeader(out, map.width, 2 * map.height, 4, xor_size + and_size, 0);
  for (const Rgb& c : palette) out.Rgbq(c);
  IndexedRows(file, map, 4, [&](int32_t x, int32_t y) -> uint32_t {
    return slot_of[map.pixels[static_cast<size_t>(y) * map.width + x]];
  });
  // The mask rows must follow the colour rows directly. A set bit keeps the screen, a clear bit
  // shows the cursor's colour.
  IndexedRows(file, map, 1, [&map](int32_t x, int32_t y) -> uint32_t {
    return map.At(x, y) ? 0 : 1;
  });
  return file;
}

}  // namespace quarvik::library
