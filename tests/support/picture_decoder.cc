// SPDX-License-Identifier: MIT
#include "support/picture_decoder.h"

#include <stdexcept>
#include <string>

namespace quarvik::testing {
namespace {

// Turns the bytes of a bitmap or cursor file into top-down 32-bit pixels and throws at the first
// checked field that breaks the expected layout. DecodePicture picks the kind from the leading
// bytes, checks the fields around the image and leaves the info header, palette and rows to
// ReadImage. Apart from the two signature bytes, the data is fetched through Reader, so a file cut
// short ends in an exception and not in a read past its end.
[[noreturn]] void Bad(const std::string& what) {
  throw std::runtime_error("picture file: " + what);
}

// Little-endian reads at offsets from the start of the file. It holds only a view, so the bytes
// must outlive it. The wider reads are built from U8 and so get its bounds check on each byte.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  uint32_t U8(size_t at) const {
    if (at >= bytes_.size()) Bad("cut short at byte " + std::to_string(at));
    // Without the cast, a byte such as 0xFF would widen to 0xFFFFFFFF where char is signed and
    // spoil the values ORed together from it.
    return static_cast<uint8_t>(bytes_[at]);
  }
  uint32_t U16(size_t at) const { return U8(at) | U8(at + 1) << 8; }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  size_t size() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

uint32_t RowBytes(int32_t width, int32_t bits) {
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, which round up to 4
  // words, 16 bytes.
  return ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
}

void Expect(bool ok, const std::string& what) {
  if (!ok) Bad(what);
}

// The value of pixel x in the row starting at `row` with `bits` per pixel.
uint32_t Sample(const Reader& in, size_t row, int32_t x, int32_t bits) {
  if (bits == 24) {
    const size_t at = row + 3 * static_cast<size_t>(x);
    // Stored as blue, green, red; the result is 0xRRGGBB, the same order a palette entry gives.
    return in.U8(at + 2) << 16 | in.U8(at + 1) << 8 | in.U8(at);
  }
  const size_t bit = static_cast<size_t>(x) * bits;
  // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0.
  // Depths 1, 4 and 8 never straddle a byte, so one read is enough.
  return (in.U8(row + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Reads a BITMAPINFOHEADER image at `at` whose colour rows are `height`
// high; `end` is where the image must end.
void ReadImage(const Reader& in, size_t at, int32_t height, size_t end,
               bool with_mask, DecodedPicture& out) {
  Expect(in.U32(at) == 40, "info header is not 40 bytes");
  out.width = in.I32(at + 4);
  const int32_t header_height = in.I32(at + 8);
  Expect(out.width > 0, "width is not positive");
  // A cursor's header counts the colour rows and the mask rows together, so a cursor 32 high must
  // say 64.
  Expect(header_height == (with_mask ? 2 * height : height),
         "height " + std::to_string(header_height) + " does not match");
  out.height = height;
  Expect(in.U16(at + 12) == 1, "planes is not 1");
  out.bits_per_pixel = static_cast<int32_t>(in.U16(at + 14));
  const int32_t bits = out.bits_per_pixel;
  Expect(bits == 1 || bits == 4 || bits == 8 || bits == 24,
         "unsupported depth " + std::to_string(bits));
  Expect(in.U32(at + 16) == 0, "compressed");
  const uint32_t colours_used = in.U32(at + 32);
  if (bits <= 8) {
    // Zero stands for a full palette, 16 entries at 4 bits.
    out.palette_size = colours_used == 0 ? 1u << bits : colours_used;
    Expect(out.palette_size <= (1u << bits), "palette larger than the depth");
  } else {
    Expect(colours_used == 0, "palette for a true-colour image");
  }
  const size_t palette_at = at + 40;
  const size_t pixels_at = palette_at + 4 * out.palette_size;
  const uint32_t colour_row = RowBytes(out.width, bits);
  const uint32_t mask_row = RowBytes(out.width, 1);
  const size_t image_size =
      static_cast<size_t>(colour_row) * height +
      (with_mask ? static_cast<size_t>(mask_row) * height : 0);
  const uint32_t declared = in.U32(at + 20);
  Expect(declared == 0 || declared == image_size,
         "image size " + std::to_string(declared) + ", expected " +
             std::to_string(image_size));
  Expect(pixels_at + image_size == end, "image does not end where declared");
  Expect(end <= in.size(), "cut short");

  out.pixels.assign(static_cast<size_t>(out.width) * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    // Rows are stored bottom first: with height 32, y = 0 reads stored row 31.
    const size_t row =
        pixels_at + static_cast<size_t>(height - 1 - y) * colour_row;
    // The mask follows the last colour row, also bottom first but with its own row length. For a
    // bitmap this offset is computed but not read.
    const size_t mask = pixels_at + static_cast<size_t>(colour_row) * height +
                        static_cast<size_t>(height - 1 - y) * mask_row;
    for (int32_t x = 0; x < out.width; ++x) {
      uint32_t rgb = Sample(in, row, x, bits);
      if (bits <= 8) {
        // Must come before the lookup, which would otherwise take pixel bytes beyond the palette
        // for a colour.
        Expect(rgb < out.palette_size, "index outside the palette");
        rgb = in.U32(palette_at + 4 * rgb) & 0xFFFFFFu;
      }
      const bool transparent = with_mask && Sample(in, mask, x, 1) == 1;
      // A masked pixel keeps its colour under alpha 0, so white there (0x00FFFFFF, which inverts
      // the screen) stays distinct from black, which leaves it unchanged.
      out.pixels[static_cast<size_t>(y) * out.width + x] =
          transparent ? rgb : (0xFF000000u | rgb);
    }
  }
}

}  // namespace

DecodedPicture DecodePicture(std::string_view file) {
  const Reader in(file);
  DecodedPicture out;
  // A file under two bytes skips this branch and is refused by Reader further down.
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
    out.kind = DecodedPicture::Kind::kBitmap;
    Expect(in.U32(2) == file.size(), "file size field is not the file's size");
    const uint32_t offset = in.U32(10);
    const int32_t height = in.I32(14 + 8);
    Expect(height > 0, "not a bottom-up bitmap");
    ReadImage(in, 14, height, file.size(), false, out);
    // The palette size is known only after ReadImage has run, hence the late check. A full 8-bit
    // palette gives 14 + 40 + 1024 = 1078.
    const size_t palette_end =
        14 + 40 + 4 * static_cast<size_t>(out.palette_size);
    Expect(offset == palette_end, "pixel offset is not after the palette");
    return out;
  }
  Expect(in.U16(0) == 0 && in.U16(2) == 2, "neither a bitmap nor a cursor");
  Expect(in.U16(4) == 1, "a cursor file of other than one image");
  out.kind = DecodedPicture::Kind::kCursor;
  // The field is one byte wide, so 0 stands for 256.
  const uint32_t entry_width = in.U8(6) == 0 ? 256 : in.U8(6);
  const uint32_t entry_height = in.U8(7) == 0 ? 256 : in.U8(7);
  const uint32_t entry_colours = in.U8(8);
  out.hot_x = static_cast<int32_t>(in.U16(10));
  out.hot_y = static_cast<int32_t>(in.U16(12));
  const uint32_t size = in.U32(14);
  const uint32_t offset = in.U32(18);
  Expect(offset == 22, "image does not follow the directory");
  Expect(static_cast<size_t>(offset) + size == file.size(),
         "directory size does not reach the file's end");
  ReadImage(in, offset, static_cast<int32_t>(entry_height), file.size(), true,
            out);
  Expect(static_cast<uint32_t>(out.width) == entry_width,
         "directory width differs from the image's");
  // The count is also a single byte, so 256 colours cannot be written and 8 bits or more must give
  // 0; 4 bits must give 16.
  Expect(
      entry_colours == (out.bits_per_pixel >= 8 ? 0 : 1u << out.bits_per_pixel),
      "directory colour count differs from the depth");
  Expect(out.hot_x < out.width && out.hot_y < out.height,
         "hot spot outside the cursor");
  return out;
}

}  // namespace quarvik::testing
