// SPDX-License-Identifier: MIT
// The save behind the selection dialog on the host held in memory, with the
// platform the build is for (POSIX here, Win32 under Wine): the record line
// a layer's fields give, the typed selection number, escaping, regional
// settings, and what a failure says and leaves behind. The suite on the GDAL
// map host covers the dialog and the walk over a map's layers.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cases/selection_number_cases.h"
#include "hand_off/action_context.h"
#include "hand_off/install.h"
#include "hand_off/xml_check.h"
#include "host_double.h"
#include "platform/error.h"
#include "platform/test_env.h"
#include "selection/insert_selection.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace quarvik::testing {
namespace {

using platform::Variant;
using selection::AfterSave;

// The whole expected document for selection number n. The number stands in the delete statement,
// the Selections line and the form's where clause, and the caller must give records that carry the
// same one.
std::string SelectionDocument(const std::string& n,
                              const std::vector<std::string>& records) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n"
      " <DB DB=\"SelectionDB\"/>\r\n";
  text += " <SQL>Delete from Selections where Selection='" + n + "'</SQL>\r\n";
  text += " <Selections Selection=\"" + n + "\" Description=\"ArcGIS\"/>\r\n";
  // An empty record still adds its CR LF, so a feature with no usable field shows up as a blank
  // line.
  for (const std::string& record : records) text += record + "\r\n";
  text +=
      " <Form FormPage=\"198\" FormRelation=\"1315\" FormWhere=\"selection='" +
      n + "'\"/>\r\n";
  return text + "</Kalvex>\r\n";
}

class SelectionOnHostDouble : public ::testing::Test {
 protected:
  // Sets up a run that can succeed: the Work folder, an activator file and a context naming both.
  // Tests for failures remove one of them afterwards.
  SelectionOnHostDouble() {
    std::filesystem::create_directories(WorkFolder());
    dir_.WriteFile("root/bin/Tondrake.Exe", "activator");
    context_.location.install_root =
        quarvik::testing::WindowsPathText(dir_.Sub("root"));
    context_.location.work_file_path =
        context_.location.install_root + std::string(hand_off::kWorkFileTail);
  }

  // A layer whose features (each with `values`) are all selected.
  static LayerData Layer(std::vector<std::string> fields,
                         std::vector<std::vector<Variant>> features) {
    LayerData layer;
    layer.name = "Borings";
    layer.fields = std::move(fields);
    // Feature i lies at (100 + i, 700), so no two share a place, and its index goes into the
    // selected list. The values of a feature must stand in the order of the field names.
    for (size_t i = 0; i < features.size(); ++i) {
      layer.features.push_back({features[i], {{100.0 + i, 700}}});
      layer.selected.push_back(static_cast<int>(i));
    }
    return layer;
  }
  // The standard input for tests that are not about the record line. BoringRecords gives the lines
  // for it, so the two must be changed together.
  static LayerData Borings() {
    return Layer({"com", "job", "bor"},
                 {{std::string("C1"), std::string("J1"), std::string("B1")},
                  {std::string("C2"), std::string("J2"), std::string("B2")}});
  }
  static std::vector<std::string> BoringRecords(const std::string& n) {
    return {" <SelectedItems SelectionId=\"" + n +
                R"(" com="C1" job="J1" bor="B1"/>)",
            " <SelectedItems SelectionId=\"" + n +
                R"(" com="C2" job="J2" bor="B2"/>)"};
  }

  // Each call builds a new map but keeps the context, the environment and the folder, so a second
  // call in a test meets what the first one left. The default text gives selection number 900.
  AfterSave Save(LayerData layer, std::string_view text = "900") {
    application_ =
        std::make_shared<DoubleApplication>(std::vector<LayerData>{layer});
    return selection::InsertSelection(context_, application_, text);
  }

  std::filesystem::path WorkFolder() const {
    return dir_.path() / "root" / "Work";
  }
  std::string WorkFile() const {
    return TempDir::ReadFile(dir_.Sub("root/Work/Quarvik2005.shl"));
  }
  // The iterator throws when the folder does not exist, so a test that removes the folder must not
  // call this. The order of the names is unspecified, which does not matter while tests expect one
  // entry at most.
  std::vector<std::string> WorkFolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(WorkFolder())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
  std::string ActivatorPath() const {
    return context_.location.install_root + "\\bin\\Tondrake.Exe";
  }
  // A failing ASSERT leaves only this helper and not the test that called it. It is there to
  // protect the indexing below.
  void ExpectHandedOff() {
    ASSERT_EQ(env_.process_starts().size(), 1u);
    EXPECT_EQ(env_.process_starts()[0].program, ActivatorPath());
    EXPECT_EQ(env_.process_starts()[0].argument, "F7");
  }
  // An empty folder is a stronger check than an empty work file: it also shows that no file under
  // another name was left.
  void ExpectNothingHandedOff() {
    EXPECT_EQ(WorkFile(), "");
    EXPECT_TRUE(WorkFolderEntries().empty());
    EXPECT_TRUE(env_.process_starts().empty());
  }

  TempDir dir_;
  platform::TestEnv env_;
  // Takes the address of env_, which must therefore stay declared before it.
  hand_off::ActionContext context_{&env_, {}};
  std::shared_ptr<DoubleApplication> application_;
};

// One row of the record-line table: the fields of a layer, and the record
// line a feature with these values gets.
struct RecordCase {
  const char* name;
  std::vector<std::string> fields;
  // Matched to the fields by position, so both lists need the same length.
  std::vector<Variant> values;
  // The complete line without its CR LF; an empty text stands for a blank line.
  const char* record;
};

class SelectionRecordLineOnHostDouble
    : public SelectionOnHostDouble,
      public ::testing::WithParamInterface<RecordCase> {};

TEST_P(SelectionRecordLineOnHostDouble, TwoEqualFeaturesGiveTwoEqualLines) {
  const RecordCase& c = GetParam();
  // Two features with the same values must give two lines, so records are not merged.
  EXPECT_EQ(Save(Layer(c.fields, {c.values, c.values})),
            AfterSave::kCloseDialog);
  EXPECT_EQ(WorkFile(), SelectionDocument("900", {c.record, c.record}));
  EXPECT_TRUE(IsKalvexDocument(WorkFile()));
  ExpectHandedOff();
  EXPECT_TRUE(env_.messages().empty());
  // The finished document is the only file left in the folder after a save.
  EXPECT_EQ(WorkFolderEntries(), std::vector<std::string>{"Quarvik2005.shl"});
}

// Makes a std::string of a literal, so that the value in the table is plainly text and not a
// pointer.
std::string S(const char* text) { return text; }

// The order of choice is fixed and does not follow the order of the fields: com with job first,
// then loc, then boreholeno, then plantid. In the first row loc and no come first in the layer,
// yet com, job and bor are written. A missing bor becomes "-". A com without job, or a no without
// loc, does not count, so the search goes on to the next form.
INSTANTIATE_TEST_SUITE_P(
    Forms, SelectionRecordLineOnHostDouble,
    ::testing::Values(
        RecordCase{
            "ComJobBor",
            {"loc", "no", "com", "job", "bor", "boreholeno", "plantid"},
            {S("L1"), S("N1"), S("C"), S("J"), S("B"), S("H"), S("P")},
            R"( <SelectedItems SelectionId="900" com="C" job="J" bor="B"/>)"},
        RecordCase{
            "ComJobWithoutBor",
            {"loc", "com", "job", "plantid"},
            {S("L1"), S("C"), S("J"), S("P")},
            R"( <SelectedItems SelectionId="900" com="C" job="J" bor="-"/>)"},
        RecordCase{"ComWithoutJobFallsToLocNo",
                   {"com", "bor", "loc", "no"},
                   {S("C"), S("B"), S("L1"), int32_t{7}},
                   R"( <SelectedItems SelectionId="900" loc="L1" no="7"/>)"},
        RecordCase{"JobAndBorWithoutComFallToBoreholeNo",
                   {"job", "bor", "boreholeno"},
                   {S("J"), S("B"), S("H")},
                   R"( <SelectedItems SelectionId="900" boreholeno="H"/>)"},
        RecordCase{"NoWithoutLocFallsToPlantId",
                   {"no", "plantid"},
                   {int32_t{5}, int32_t{9}},
                   R"( <SelectedItems SelectionId="900" plantid="9"/>)"},
        RecordCase{"LocNo",
                   {"no", "loc"},
                   {int32_t{3}, S("L1")},
                   R"( <SelectedItems SelectionId="900" loc="L1" no="3"/>)"},
        RecordCase{
            "BoreholeNo",
            {"boreholeno", "plantid"},
            {S("201.  123"), int32_t{4}},
            R"( <SelectedItems SelectionId="900" boreholeno="201.  123"/>)"},
        RecordCase{"PlantId",
                   {"name", "plantid"},
                   {S("Works"), 12.5},
                   R"( <SelectedItems SelectionId="900" plantid="12.5"/>)"},
        RecordCase{
            "FieldNamesInAnyLetterCase",
            {"COM", "Job", "BOR"},
            {S("C"), S("J"), S("B")},
            R"( <SelectedItems SelectionId="900" com="C" job="J" bor="B"/>)"},
        RecordCase{"NoneOfTheFieldsGivesAnEmptyLine",
                   {"name", "depth"},
                   {S("x"), int32_t{3}},
                   ""}),
    [](const ::testing::TestParamInfo<RecordCase>& info) {
      // Used as part of the test's name, so each row needs its own, of letters and digits only.
      return std::string(info.param.name);
    });

TEST_F(SelectionOnHostDouble, DanishLettersAndAmpersandInARecordOnly) {
  // The second text is split after \x85 because a hex escape takes in all hex digits that follow
  // it, and the b of "by" would be read as one.
  Save(Layer({"com", "job", "bor"}, {{S("\xC3\x98ster & Co"),
                                      S("\xC3\x85"
                                        "by<\xC3\xA9>"),
                                      S("\xC3\xA6\"\xC3\xB8\xC3\xA5")}}));
  // In a record the Danish letters become numeric references, such as &#216; for the capital
  // letter in the first value, while the accented e stays a single byte, E9. The section document
  // writes the same capital as a plain byte.
  const std::string record =
      " <SelectedItems SelectionId=\"900\" com=\"&#216;ster &amp; Co\" "
      "job=\"&#197;by&lt;\xE9>\" bor=\"&#230;&quot;&#248;&#229;\"/>";
  EXPECT_EQ(WorkFile(), SelectionDocument("900", {record}));
  EXPECT_TRUE(IsKalvexDocument(WorkFile()));
  ExpectHandedOff();
}

using cases::SelectionNumberCase;

class SelectionNumberOnHostDouble
    : public SelectionOnHostDouble,
      public ::testing::WithParamInterface<SelectionNumberCase> {};

TEST_P(SelectionNumberOnHostDouble, TypedTextBecomesTheNumberOrAMessage) {
  const SelectionNumberCase& c = GetParam();
  // The dialog is to close whether the text was accepted or not, so this holds for both branches
  // below.
  EXPECT_EQ(Save(Borings(), c.text), AfterSave::kCloseDialog);
  // A row has either a number or a message; a null number marks the text as refused.
  if (c.number != nullptr) {
    // The expected number is the one the text was turned into, not the text as typed, and it is
    // the same in the records and in the rest of the document.
    EXPECT_EQ(WorkFile(), SelectionDocument(c.number, BoringRecords(c.number)));
    EXPECT_TRUE(env_.messages().empty());
    ExpectHandedOff();
  } else {
    EXPECT_EQ(env_.messages(), std::vector<std::string>{c.message});
    ExpectNothingHandedOff();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SelectionNumberOnHostDouble,
    ::testing::ValuesIn(cases::kSelectionNumberCases),
    [](const ::testing::TestParamInfo<SelectionNumberCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(SelectionOnHostDouble, DecimalCommaOfTheRegionalSettings) {
  platform::RegionalSettings danish;
  danish.decimal_separator = ",";
  danish.group_separator = ".";
  danish.short_date_pattern = "dd-MM-yyyy";
  env_.set_regional(danish);
  // The typed 13,5 is read with the decimal comma and rounded to 14, the even neighbour. The field
  // value 12.5 is not rounded, but it is written with the comma as 12,5, whereas a section's
  // coordinates keep the point.
  Save(Layer({"plantid"}, {{12.5}}), "13,5");
  EXPECT_EQ(
      WorkFile(),
      SelectionDocument(
          "14", {R"( <SelectedItems SelectionId="14" plantid="12,5"/>)"}));
}

TEST_F(SelectionOnHostDouble,
       NullValueLeavesThePreviousWorkFileAndStartsNothing) {
  // An earlier document is put in place so that the test can tell an untouched file from one that
  // was emptied or half written.
  dir_.WriteFile("root/Work/Quarvik2005.shl", "previous document\r\n");
  // The first feature is complete and the Null stands in the second, so the save fails when one
  // record could already have been written.
  EXPECT_EQ(Save(Layer({"com", "job", "bor"},
                       {{S("C1"), S("J1"), S("B1")},
                        {S("C2"), platform::Null{}, S("B2")}})),
            AfterSave::kCloseDialog);
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Invalid use of Null"});
  EXPECT_EQ(WorkFile(), "previous document\r\n");
  // The failed save leaves no second file beside the old document.
  EXPECT_EQ(WorkFolderEntries(), std::vector<std::string>{"Quarvik2005.shl"});
  EXPECT_TRUE(env_.process_starts().empty());
}

TEST_F(SelectionOnHostDouble, NullInAFieldTheLineDoesNotNeedIsNotRead) {
  // With loc present the line is settled, so the Nulls in boreholeno and plantid do no harm. The
  // layer has no field called no, and the line then simply lacks that attribute.
  Save(Layer({"loc", "boreholeno", "plantid"},
             {{S("L1"), platform::Null{}, platform::Null{}}}));
  EXPECT_TRUE(env_.messages().empty());
  EXPECT_EQ(WorkFile(),
            SelectionDocument(
                "900", {R"( <SelectedItems SelectionId="900" loc="L1"/>)"}));
}

TEST_F(SelectionOnHostDouble, MissingWorkFolderShowsTheErrorAndStartsNothing) {
  std::filesystem::remove_all(WorkFolder());
  EXPECT_EQ(Save(Borings()), AfterSave::kCloseDialog);
  // The selection's message is the bare error text; the section builder adds the error number to
  // the same error.
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Path not found"});
  EXPECT_TRUE(env_.process_starts().empty());
  // The save does not create the missing folder by itself.
  EXPECT_FALSE(std::filesystem::exists(WorkFolder()));
}

TEST_F(SelectionOnHostDouble, FailingWriteKeepsThePreviousDocument) {
  // The failure is set on the sixth append: the prolog, the opening tag, the DB line, the delete
  // statement and the Selections line go through first, so the error comes in the middle of the
  // document.
  dir_.WriteFile("root/Work/Quarvik2005.shl", "previous document\r\n");
  // The sixth line written is the first record line.
  env_.FailOn(platform::Operation::kAppend, platform::kDiskFull, 6);
  Save(Borings());
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Disk full"});
  // The old document survives although five lines of the new one had been written, so the lines
  // cannot have gone straight into the work file.
  EXPECT_EQ(WorkFile(), "previous document\r\n");
  EXPECT_EQ(WorkFolderEntries(), std::vector<std::string>{"Quarvik2005.shl"});
  EXPECT_TRUE(env_.process_starts().empty());
}

TEST_F(SelectionOnHostDouble, MissingActivatorLeavesTheCompleteDocument) {
  // With the file gone, the save reports the program by its full path and does not try to start
  // it.
  std::filesystem::remove(dir_.path() / "root" / "bin" / "Tondrake.Exe");
  EXPECT_EQ(Save(Borings()), AfterSave::kCloseDialog);
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{"Could not find program Tondrake: " +
                                     ActivatorPath()});
  // The document is kept although nothing will read it now: the missing program is reported
  // without undoing the write.
  EXPECT_EQ(WorkFile(), SelectionDocument("900", BoringRecords("900")));
  EXPECT_TRUE(env_.process_starts().empty());
}

TEST_F(SelectionOnHostDouble, SecondSaveReplacesTheFirst) {
  // The two saves differ only in their number, so any trace of the first one would show in the
  // comparison below.
  Save(Borings(), "1");
  Save(Borings(), "2");
  const std::string second = SelectionDocument("2", BoringRecords("2"));
  EXPECT_EQ(WorkFile(), second);
  // The same number again: the same document, delete statement and all.
  Save(Borings(), "2");
  EXPECT_EQ(WorkFile(), second);
  EXPECT_EQ(WorkFolderEntries(), std::vector<std::string>{"Quarvik2005.shl"});
  // Each save starts the activator, even the third, whose document is equal to the one before.
  EXPECT_EQ(env_.process_starts().size(), 3u);
}

}  // namespace
}  // namespace quarvik::testing
