// SPDX-License-Identifier: MIT
#include "map_host/arrow_decode.h"

#include <gdal.h>

#include <cstdlib>

#include "map_host/data_source.h"

namespace quarvik::map_host {
namespace {

// Before GDAL 3.8.3 the Arrow streams of the GeoPackage and FlatGeobuf
// drivers set the wrong bits of a boolean column (GDAL issue 8998), so
// booleans are read from rows there.
bool BooleansStreamRight() {
  // The version number packs major, minor and revision as 3 * 1000000 + 8 * 10000 + 3 * 100 =
  // 3080300, so a plain integer comparison orders releases. It is looked up once, on the first
  // call.
  static const bool right =
      std::atoi(GDALVersionInfo("VERSION_NUM")) >= 3080300;
  return right;
}

// Arrow bitmaps are packed with the lowest bit first: index 10 is bit 2 of byte 1.
bool Bit(const void* bitmap, int64_t index) {
  const auto* bytes = static_cast<const uint8_t*>(bitmap);
  return (bytes[index >> 3] >> (index & 7)) & 1;
}

// `row` already includes the batch's own offset; the column's offset comes on top of it. T must
// have the width of the column's format, which FormatFits checks before values are read.
template <class T>
T Fixed(const ArrowArray& column, int64_t row) {
  return static_cast<const T*>(column.buffers[1])[column.offset + row];
}

}  // namespace

// On false, `kind` may still have been set (a boolean on an older GDAL), so only the result tells
// whether the column can be used.
bool ColumnKindOf(const OGRFieldDefn& definition, ColumnKind* kind) {
  switch (definition.GetType()) {
    case OFTInteger:
      switch (definition.GetSubType()) {
        case OFSTBoolean:
          *kind = ColumnKind::kBoolean;
          return BooleansStreamRight();
        case OFSTInt16:
          *kind = ColumnKind::kInt16;
          return true;
        case OFSTNone:
          *kind = ColumnKind::kInt32;
          return true;
        default:
          return false;
      }
    case OFTInteger64:
      *kind = ColumnKind::kInt64;
      return true;
    case OFTReal:
      // A 32-bit real comes as a float, not as the double a row gives.
      if (definition.GetSubType() != OFSTNone) return false;
      *kind = ColumnKind::kReal;
      return true;
    case OFTString:
      *kind = ColumnKind::kText;
      return true;
    default:
      return false;
  }
}

// The match is exact because the readers rely on the layout: "U", text with 64-bit offsets, is
// refused since ArrowText steps through 32-bit ones.
bool FormatFits(ColumnKind kind, std::string_view format) {
  switch (kind) {
    case ColumnKind::kInt16:
      return format == "s";
    case ColumnKind::kInt32:
      return format == "i";
    case ColumnKind::kBoolean:
      return format == "b";
    case ColumnKind::kInt64:
      return format == "l";
    case ColumnKind::kReal:
      return format == "g";
    case ColumnKind::kText:
      return format == "u";
  }
  return false;
}

// A null count of -1 means not counted, so any nonzero count leads to the bitmap, where a set bit
// marks a value that is present. Without a bitmap no row is null.
bool ArrowIsNull(const ArrowArray& column, int64_t row) {
  return column.null_count != 0 && column.buffers[0] != nullptr &&
         !Bit(column.buffers[0], column.offset + row);
}

int64_t ArrowInt64(const ArrowArray& column, int64_t row) {
  return Fixed<int64_t>(column, row);
}

// The view points into the batch's memory and is valid only while the batch is. Offsets 0, 3, 3
// give row 0 three bytes and row 1 an empty text, which is not null.
std::string_view ArrowText(const ArrowArray& column, int64_t row) {
  const auto* offsets = static_cast<const int32_t*>(column.buffers[1]);
  const int64_t at = column.offset + row;
  const char* data = static_cast<const char*>(column.buffers[2]);
  return {data + offsets[at],
          static_cast<size_t>(offsets[at + 1] - offsets[at])};
}

platform::Variant ArrowValue(const ArrowArray& column, ColumnKind kind,
                             int64_t row) {
  // Tested first, since the slot of a null row holds no meaningful value.
  if (ArrowIsNull(column, row)) return platform::Null{};
  switch (kind) {
    case ColumnKind::kInt16:
      return Fixed<int16_t>(column, row);
    case ColumnKind::kInt32:
      return Fixed<int32_t>(column, row);
    case ColumnKind::kBoolean:
      return Bit(column.buffers[1], column.offset + row);
    case ColumnKind::kInt64:
      return Fixed<int64_t>(column, row);
    case ColumnKind::kReal:
      return Fixed<double>(column, row);
    case ColumnKind::kText:
      return TextFieldValue(ArrowText(column, row));
  }
  return platform::ObjectRef{};
}

}  // namespace quarvik::map_host
