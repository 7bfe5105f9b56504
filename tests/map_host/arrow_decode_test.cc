// SPDX-License-Identifier: MIT
// The Arrow batch reader against the plain row path: for a field of every
// OGR type and subtype a GeoPackage keeps (it has no time of day), with
// nulls and text that is not UTF-8, a search of
// some fields gives the same values (and text views) both ways. Types whose
// values the stream does not give as a row does must not take the stream.
#include <cpl_conv.h>
#include <gdal_priv.h>
#include <gdal_version.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "map_host/arrow_cursor.h"
#include "map_host/data_source.h"
#include "map_host/feature_class.h"
#include "map_host/id_set.h"
#include "support/temp_dir.h"

namespace quarvik::map_host {
namespace {

struct FieldCase {
  const char* name;
  OGRFieldType type;
  OGRFieldSubType subtype;
  bool streamed;  // whether the stream gives its values as rows do
};

const FieldCase kFields[] = {
    {"int32", OFTInteger, OFSTNone, true},
    // GDAL before 3.8.3 streams booleans wrong (its issue 8998): rows then.
    {"flag", OFTInteger, OFSTBoolean, GDAL_VERSION_NUM >= 3080300},
    {"int16", OFTInteger, OFSTInt16, true},
    {"int64", OFTInteger64, OFSTNone, true},
    {"real", OFTReal, OFSTNone, true},
    {"real32", OFTReal, OFSTFloat32, false},
    {"text", OFTString, OFSTNone, true},
    {"json", OFTString, OFSTJSON, true},
    {"day", OFTDate, OFSTNone, false},
    {"moment", OFTDateTime, OFSTNone, false},
    {"blob", OFTBinary, OFSTNone, false},
};

constexpr int kRows = 3000;  // three batches and a part

// Writes the layer: row i has a null in field f where (i + f) % 7 == 0.
std::string WriteAllTypes(const testing::TempDir& dir) {
  GDALAllRegister();
  const std::string path = dir.Sub("types.gpkg");
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  GDALDatasetUniquePtr dataset(
      driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  EXPECT_TRUE(dataset);
  OGRLayer* layer = dataset->CreateLayer("types", nullptr, wkbPoint, nullptr);
  EXPECT_NE(layer, nullptr);
  for (const FieldCase& field : kFields) {
    OGRFieldDefn definition(field.name, field.type);
    definition.SetSubType(field.subtype);
    EXPECT_EQ(layer->CreateField(&definition), OGRERR_NONE);
  }
  EXPECT_EQ(dataset->StartTransaction(), OGRERR_NONE);
  for (int i = 0; i < kRows; ++i) {
    OGRFeatureUniquePtr feature(
        OGRFeature::CreateFeature(layer->GetLayerDefn()));
    feature->SetGeometryDirectly(new OGRPoint(i, i % 100));
    for (int f = 0; f < static_cast<int>(std::size(kFields)); ++f) {
      if ((i + f) % 7 == 0) {
        feature->SetFieldNull(f);
        continue;
      }
      switch (kFields[f].type) {
        case OFTInteger:
          feature->SetField(f, kFields[f].subtype == OFSTBoolean ? i % 2
                               : kFields[f].subtype == OFSTInt16 ? -i
                                                                 : i * 1000);
          break;
        case OFTInteger64:
          feature->SetField(f, static_cast<GIntBig>(i) * 10000000000LL);
          break;
        case OFTReal:
          feature->SetField(f, i / 3.0);
          break;
        case OFTString:
          if (kFields[f].subtype == OFSTJSON) {
            feature->SetField(f,
                              ("{\"i\": " + std::to_string(i) + "}").c_str());
          } else if (i % 5 == 0) {
            feature->SetField(f, "K\xf8ge");  // Windows-1252, not UTF-8
          } else {
            feature->SetField(f,
                              ("B-" + std::to_string(i) + " \xc3\xa6").c_str());
          }
          break;
        case OFTDate:
        case OFTDateTime:
          feature->SetField(f, 2000 + i % 30, 1 + i % 12, 1 + i % 28, i % 24,
                            i % 60, static_cast<float>(i % 60), 0);
          break;
        case OFTBinary: {
          const GByte bytes[] = {static_cast<GByte>(i), 0, 0xff};
          feature->SetField(f, 3, bytes);
          break;
        }
        default:
          break;
      }
    }
    EXPECT_EQ(layer->CreateFeature(feature.get()), OGRERR_NONE);
  }
  EXPECT_EQ(dataset->CommitTransaction(), OGRERR_NONE);
  return path;
}

// Every row's value (and text view) of field position `position` of
// `cursor`, with its id.
struct Seen {
  platform::Variant id;
  platform::Variant value;
  std::optional<std::string> text;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  const auto print = [out](const platform::Variant& value) {
    *out << "(type " << value.index() << ") ";
    std::visit(
        [out](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_arithmetic_v<T>) {
            *out << +v;
          } else if constexpr (std::is_same_v<T, std::string>) {
            *out << v;
          }
        },
        value);
  };
  *out << "id ";
  print(seen.id);
  *out << ", value ";
  print(seen.value);
  *out << ", text " << seen.text.value_or("(none)");
}

std::vector<Seen> ReadAll(host::ICursor& cursor, int32_t position) {
  std::vector<Seen> seen;
  while (auto row = cursor.NextRow()) {
    Seen one{row->Value(0), row->Value(position), std::nullopt};
    std::string_view text;
    if (row->TextValue(position, &text)) one.text = std::string(text);
    seen.push_back(std::move(one));
  }
  return seen;
}

TEST(ArrowDecodeTest, BatchesGiveTheValuesRowsGiveForEveryFieldType) {
  testing::TempDir dir;
  const std::string path = WriteAllTypes(dir);
  auto source = DataSource::Open(path, "types");
  ASSERT_TRUE(source);
  std::vector<int64_t> every;
  for (int64_t id = 1; id <= kRows; ++id) {
    if (id % 13 != 0) every.push_back(id);
  }
  const IdList ids = std::make_shared<const IdSet>(every);
  for (int f = 0; f < static_cast<int>(std::size(kFields)); ++f) {
    SCOPED_TRACE(kFields[f].name);
    const int32_t position = f + 2;
    const std::vector<int32_t> sub_fields = {0, position};
    ReadFields read;
    read.all = false;
    read.geometry = false;
    read.attributes = {f};
    std::vector<bool> positions(source->fields()->FieldCount(), false);
    positions[0] = true;
    positions[position] = true;

    auto streamed = MakeArrowIdCursor(source, ids, read, positions);
    EXPECT_EQ(streamed != nullptr, kFields[f].streamed);
    CPLSetConfigOption("QUARVIK_ARROW", "NO");
    auto rows = MakeIdCursor(source, ids, &sub_fields);
    const std::vector<Seen> by_rows = ReadAll(*rows, position);
    CPLSetConfigOption("QUARVIK_ARROW", nullptr);
    ASSERT_EQ(by_rows.size(), every.size());
    if (!streamed) continue;
    const std::vector<Seen> by_batches = ReadAll(*streamed, position);
    ASSERT_EQ(by_batches.size(), by_rows.size());
    for (size_t i = 0; i < by_rows.size(); ++i) {
      ASSERT_EQ(by_batches[i], by_rows[i]) << "row " << i;
    }
    // The search the host hands out takes the stream for these fields.
    auto chosen = MakeIdCursor(source, ids, &sub_fields);
    EXPECT_EQ(ReadAll(*chosen, position), by_rows);
  }
}

}  // namespace
}  // namespace quarvik::map_host
