// SPDX-License-Identifier: MIT
// The export of a large GeoPackage selection, on both ways the map host reads
// it (batches of columns through OGR's Arrow stream, and rows), against the
// document a plain loop over the same data with OGR writes.
#include <cpl_conv.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "hand_off/command_document.h"
#include "platform/error.h"
#include "platform/test_env.h"
#include "platform/text.h"
#include "selection_fixture.h"

namespace quarvik::selection::testing {
namespace {

constexpr int kFeatures = 100000;

// Values the lines must carry byte for byte: national letters, the
// characters XML escapes, a character beyond ISO-8859-1, empty text.
std::string Company(int i) {
  switch (i % 11) {
    case 0:
      return "N\xC3\xB8rre & S\xC3\xB8n";  // Nørre & Søn
    case 1:
      return "<\"\xC3\x86\xC3\x98\xC3\x85\">";
    case 2:
      return "\xE2\x82\xAC " + std::to_string(i);  // € and digits
    case 3:
      return "";
    case 4:
      return "caf\xC3\xA9 'x' \xC3\xA6\xC3\xA5";
    default:
      return "C" + std::to_string(i % 7);
  }
}

// Which ids the map selects: every id but some, ids the data lacks, and ids
// twice.
std::vector<int64_t> SelectedIds() {
  std::vector<int64_t> ids;
  for (int64_t id = kFeatures + 3; id >= 1; --id) {
    if (id % 1000 == 17) continue;
    ids.push_back(id);
    if (id % 5000 == 0) ids.push_back(id);
  }
  ids.push_back(0);
  ids.push_back(-4);
  return ids;
}

class LargeExportTest : public SelectionTest,
                        public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CPLSetThreadLocalConfigOption("QUARVIK_ARROW", GetParam());
    path_ = dir_.Sub("borings.gpkg");
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    ASSERT_NE(driver, nullptr);
    GDALDatasetUniquePtr dataset(
        driver->Create(path_.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(dataset);
    OGRLayer* layer =
        dataset->CreateLayer("borings", nullptr, wkbPoint, nullptr);
    ASSERT_NE(layer, nullptr);
    for (const auto& [name, type] :
         {std::pair{"com", OFTString}, std::pair{"job", OFTString},
          std::pair{"bor", OFTString}, std::pair{"no", OFTInteger},
          std::pair{"loc", OFTString}, std::pair{"depth", OFTReal}}) {
      OGRFieldDefn field(name, type);
      ASSERT_EQ(layer->CreateField(&field), OGRERR_NONE);
    }
    dataset->StartTransaction();
    OGRFeatureUniquePtr feature(
        OGRFeature::CreateFeature(layer->GetLayerDefn()));
    for (int i = 0; i < kFeatures; ++i) {
      feature->SetFID(OGRNullFID);
      feature->SetField("com", Company(i).c_str());
      feature->SetField("job", ("J" + std::to_string(i / 1000)).c_str());
      feature->SetField("bor", ("B" + std::to_string(i)).c_str());
      feature->SetField("no", i % 3 == 0 ? -i : i);
      feature->SetField("loc", Company(i + 5).c_str());
      feature->SetField("depth", i * 0.25);
      feature->SetGeometryDirectly(new OGRPoint(i % 1000, i / 1000));
      ASSERT_EQ(layer->CreateFeature(feature.get()), OGRERR_NONE);
    }
    dataset->CommitTransaction();
  }
  void TearDown() override {
    CPLSetThreadLocalConfigOption("QUARVIK_ARROW", nullptr);
  }

  void LoadWithSelection() {
    std::string ids;
    for (const int64_t id : SelectedIds()) {
      if (!ids.empty()) ids += ',';
      ids += std::to_string(id);
    }
    LoadMap(MapJson(R"({"name": "Borings", "source": "borings.gpkg", )"
                    R"("selection": [)" +
                    ids + "]}"));
  }

  // The document of selection 900 written by a plain loop over the data:
  // `line` gives a feature's record line before its letters are encoded.
  template <class Line>
  std::string ReferenceDocument(Line line) const {
    const std::vector<int64_t> selected = SelectedIds();
    const std::set<int64_t> wanted(selected.begin(), selected.end());
    GDALDatasetUniquePtr dataset(
        GDALDataset::Open(path_.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    OGRLayer* layer = dataset->GetLayer(0);
    std::string records;
    for (const auto& feature : *layer) {
      if (wanted.count(feature->GetFID()) == 0) continue;
      std::string text = line(*feature);
      records += platform::Utf8ToLatin1(hand_off::EncodeDanishLetters(text));
      records += "\r\n";
    }
    const std::string head = SelectionDocument("900", {});
    const size_t form = head.find(" <Form ");
    return head.substr(0, form) + records + head.substr(form);
  }

  std::string path_;
};

TEST_P(LargeExportTest, DocumentIsTheOneAPlainLoopWrites) {
  LoadWithSelection();
  EXPECT_EQ(SelectionSetOf(0)->Count(), kFeatures - kFeatures / 1000);
  std::vector<double> progress;
  session_->SetSelectionProgress(
      1000, [&](double done) { progress.push_back(done); });
  Save();
  // The read reported its progress from 0 to 1.
  ASSERT_GE(progress.size(), 2u);
  EXPECT_LE(progress.size(), 102u);
  EXPECT_EQ(progress.front(), 0.0);
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  ASSERT_TRUE(env_.messages().empty()) << env_.messages()[0];
  const std::string expected = ReferenceDocument([](const OGRFeature& feature) {
    return hand_off::EmptyElement(
        "SelectedItems",
        {{"SelectionId", "900"},
         {"com", hand_off::EscapeAttribute(feature.GetFieldAsString("com"))},
         {"job", hand_off::EscapeAttribute(feature.GetFieldAsString("job"))},
         {"bor", hand_off::EscapeAttribute(feature.GetFieldAsString("bor"))}});
  });
  const std::string written = WorkFileBytes();
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected) << "the documents differ";
  EXPECT_TRUE(ParsesAsKalvex(written));
}

// A layer with loc and a whole-number no: numbers go through the ordinary
// value-to-text conversion.
TEST_P(LargeExportTest, NumbersAreWrittenAsTheirText) {
  // Without com the layer is judged by loc and no.
  GDALDatasetUniquePtr dataset(
      GDALDataset::Open(path_.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
  ASSERT_TRUE(dataset);
  ASSERT_EQ(dataset->GetLayer(0)->DeleteField(
                dataset->GetLayer(0)->GetLayerDefn()->GetFieldIndex("com")),
            OGRERR_NONE);
  dataset.reset();
  LoadWithSelection();
  Save();
  ASSERT_TRUE(env_.messages().empty()) << env_.messages()[0];
  const std::string expected = ReferenceDocument([](const OGRFeature& feature) {
    return hand_off::EmptyElement(
        "SelectedItems",
        {{"SelectionId", "900"},
         {"loc", hand_off::EscapeAttribute(feature.GetFieldAsString("loc"))},
         {"no", std::to_string(feature.GetFieldAsInteger("no"))}});
  });
  EXPECT_TRUE(WorkFileBytes() == expected) << "the documents differ";
}

// A failure halfway through ends the save the same way on both: on
// batches the line fails on the writing thread while OGR reads on.
TEST_P(LargeExportTest, AFailureMidwayEndsTheSaveWithItsError) {
  struct Failure {
    const char* name;
    std::vector<int64_t> null_bor;  // ids whose bor is NULL
    int failing_write;              // the nth write of the document, or 0
    std::string message;
    std::string warning;
  };
  const Failure failures[] = {
      {"NULL",
       {50001, 50002, 99999},
       0,
       "Invalid use of Null",
       "layer 'Borings', feature 50001: the field bor is NULL, which a record "
       "line "
       "cannot hold; 3 of the 99900 selected features have a NULL in the "
       "line's fields (com, job, bor)"},
      // The records reach the file in blocks of 64 KiB after the first
      // five lines: this is about a third of the way.
      {"write", {}, 40, "Disk full", ""},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.name);
    GDALDatasetUniquePtr dataset(
        GDALDataset::Open(path_.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
    ASSERT_TRUE(dataset);
    OGRLayer* layer = dataset->GetLayer(0);
    for (const int64_t id : failure.null_bor) {
      OGRFeatureUniquePtr feature(layer->GetFeature(id));
      ASSERT_TRUE(feature);
      feature->SetFieldNull(feature->GetFieldIndex("bor"));
      ASSERT_EQ(layer->SetFeature(feature.get()), OGRERR_NONE);
    }
    dataset.reset();
    {
      std::ofstream previous(sandbox_.NativeWorkFile(), std::ios::binary);
      previous << "previous";
    }
    LoadWithSelection();
    const size_t messages = env_.messages().size();
    const size_t warnings = env_.warnings().size();
    if (failure.failing_write > 0) {
      env_.FailOn(platform::Operation::kAppend, platform::kDiskFull,
                  failure.failing_write);
    }
    Save();
    env_.ClearFaults();
    EXPECT_EQ(std::vector<std::string>(env_.messages().begin() + messages,
                                       env_.messages().end()),
              std::vector<std::string>{failure.message});
    const std::vector<std::string> shown(env_.warnings().begin() + warnings,
                                         env_.warnings().end());
    if (failure.warning.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{failure.warning});
    }
    EXPECT_EQ(WorkFileBytes(), "previous");
    EXPECT_EQ(WorkFolderEntries(), std::vector<std::string>{"Quarvik2005.shl"});
    EXPECT_TRUE(env_.process_starts().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(ReadBy, LargeExportTest,
                         ::testing::Values("YES", "NO"), [](const auto& info) {
                           return std::string(info.param) == "YES"
                                      ? std::string("ArrowBatches")
                                      : std::string("Rows");
                         });

}  // namespace
}  // namespace quarvik::selection::testing
