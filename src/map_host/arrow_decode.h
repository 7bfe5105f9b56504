// SPDX-License-Identifier: MIT
// Values from the columns of an Arrow batch (the Arrow C data interface, as
// OGR's Arrow stream gives them), decoded as the values a row read gives:
// only the column types whose values are exactly those of a row qualify.
#ifndef QUARVIK_MAP_HOST_ARROW_DECODE_H_
#define QUARVIK_MAP_HOST_ARROW_DECODE_H_

#include <ogr_feature.h>
#include <ogr_recordbatch.h>

#include <cstdint>
#include <string_view>

#include "platform/value.h"

namespace quarvik::map_host {

// How a column's values are read.
enum class ColumnKind { kInt16, kInt32, kBoolean, kInt64, kReal, kText };

// The column kind of OGR field `definition`, where the stream gives its
// values as a row read does; false otherwise (dates, times, 32-bit reals,
// binaries, lists and other subtypes; booleans before GDAL 3.8.3).
bool ColumnKindOf(const OGRFieldDefn& definition, ColumnKind* kind);

// Whether a column of Arrow format `format` holds values of `kind`.
bool FormatFits(ColumnKind kind, std::string_view format);

// `row` below is the row's index in the batch (the batch's own offset
// included); the column's offset is added here.

// Whether the value of `column` at `row` is null.
bool ArrowIsNull(const ArrowArray& column, int64_t row);

// The 64-bit integer of `column` (format "l") at `row`.
int64_t ArrowInt64(const ArrowArray& column, int64_t row);

// The bytes of the text column `column` (format "u") at `row`.
std::string_view ArrowText(const ArrowArray& column, int64_t row);

// The value of `column`, of `kind`, at `row` as a row read gives it: null,
// an integer at its width, a boolean, a double, or text (bytes that are not
// UTF-8 read as Windows-1252).
platform::Variant ArrowValue(const ArrowArray& column, ColumnKind kind,
                             int64_t row);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_ARROW_DECODE_H_
