// SPDX-License-Identifier: MIT
// The library's pictures: the files its image resources hold, read back by
// the tests' own decoder; handles by key; a missing key failing to the host;
// and the pixel-map reader and file writer refusing what they cannot hold.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/classes.h"
#include "library/cls_command_object.h"
#include "library/com_object.h"
#include "library/frm_resources.h"
#include "library/image_list.h"
#include "library/interfaces.h"
#include "library/picture_file.h"
#include "library/pixel_map.h"
#include "platform/error.h"
#include "platform/test_env.h"
#include "support/picture_decoder.h"

namespace quarvik::library {
namespace {

using testing::DecodedPicture;
using testing::DecodePicture;

struct PictureCase {
  const char* key;
  DecodedPicture::Kind kind;
  int32_t size;  // width and height
  int32_t bits_per_pixel;
  uint32_t palette_size;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.key; }

class DeclaredPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(DeclaredPictureTest, FileHeadersAreOfTheDeclaredKind) {
  const PictureCase& c = GetParam();
  const ImageList& list = TheResources().imlMorvaneCommand();
  const Picture* picture = list.Find(list.Handle(c.key));
  ASSERT_NE(picture, nullptr);
  const DecodedPicture file = DecodePicture(picture->file);
  EXPECT_EQ(file.kind, c.kind);
  EXPECT_EQ(file.width, c.size);
  EXPECT_EQ(file.height, c.size);
  EXPECT_EQ(file.bits_per_pixel, c.bits_per_pixel);
  EXPECT_EQ(file.palette_size, c.palette_size);
  EXPECT_EQ(file.hot_x, 0);
  EXPECT_EQ(file.hot_y, 0);
  // What the list says of the picture agrees with its file.
  EXPECT_EQ(picture->width, file.width);
  EXPECT_EQ(picture->height, file.height);
  EXPECT_EQ(picture->bits_per_pixel, file.bits_per_pixel);
  EXPECT_EQ(picture->kind == PictureKind::kCursor,
            c.kind == DecodedPicture::Kind::kCursor);
  // A drawing, not a blank: more than one colour.
  EXPECT_GT(std::set<uint32_t>(file.pixels.begin(), file.pixels.end()).size(),
            2u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DeclaredPictureTest,
    ::testing::Values(
        PictureCase{"SelectByLine", DecodedPicture::Kind::kBitmap, 16, 24, 0},
        PictureCase{"InsertSelection", DecodedPicture::Kind::kBitmap, 16, 24,
                    0},
        PictureCase{"HotLink", DecodedPicture::Kind::kBitmap, 16, 8, 256},
        PictureCase{"HotLinkCursor", DecodedPicture::Kind::kCursor, 32, 4, 16}),
    [](const auto& info) { return std::string(info.param.key); });

TEST(PicturesTest, BitmapRowsAreStoredBottomUpAsDrawn) {
  // SelectByLine as drawn: background at the top left, the blue section
  // line reaching the left edge near the bottom, a red boring at the top.
  const ImageList& list = TheResources().imlMorvaneCommand();
  const DecodedPicture file =
      DecodePicture(list.Find(list.Handle("SelectByLine"))->file);
  EXPECT_EQ(file.At(0, 0), 0xFFC0C0C0u);
  EXPECT_EQ(file.At(0, 14), 0xFF000080u);
  EXPECT_EQ(file.At(0, 15), 0xFFC0C0C0u);
  EXPECT_EQ(file.At(13, 1), 0xFFE00000u);
}

TEST(PicturesTest, CursorTipIsItsTopLeftPixelAndTheRestShowsTheScreen) {
  const ImageList& list = TheResources().imlMorvaneCommand();
  const DecodedPicture file =
      DecodePicture(list.Find(list.Handle("HotLinkCursor"))->file);
  // The tip is drawn, opaque black; the far corners let the screen through.
  EXPECT_EQ(file.At(0, 0), 0xFF000000u);
  for (auto [x, y] : {std::pair{31, 0}, {0, 31}, {31, 31}}) {
    EXPECT_EQ(file.At(x, y) >> 24, 0u) << x << "," << y;
    // Transparent pixels are black in the colour image: the screen is
    // shown unchanged, not inverted.
    EXPECT_EQ(file.At(x, y) & 0xFFFFFFu, 0u) << x << "," << y;
  }
}

TEST(PicturesTest, OneHandlePerKeyForAsLongAsTheLibraryIsLoaded) {
  const frmResources& first = TheResources();
  EXPECT_EQ(&TheResources(), &first) << "one form serves the library";
  const ImageList& list = first.imlMorvaneCommand();
  std::set<int32_t> handles;
  for (const char* key :
       {"SelectByLine", "InsertSelection", "HotLink", "HotLinkCursor"}) {
    const int32_t handle = list.Handle(key);
    EXPECT_NE(handle, 0) << key;
    EXPECT_EQ(list.Handle(key), handle) << key;
    EXPECT_EQ(FindPicture(handle)->key, key);
    handles.insert(handle);
  }
  EXPECT_EQ(handles.size(), 4u);
  EXPECT_EQ(FindPicture(0), nullptr);
}

TEST(PicturesTest, CommandsAndToolGiveTheirKeysHandlesAtEveryCall) {
  platform::TestEnv env;
  hand_off::ActionContext context{&env, {}};
  const ImageList& list = TheResources().imlMorvaneCommand();
  struct Item {
    host::ComPtr<host::IUnknown> object;
    const char* key;
  };
  const Item items[] = {
      {CreateExtSelectByLine(context), "SelectByLine"},
      {CreateExtInsertSelection(context), "InsertSelection"},
      {CreateExtMorvaneHotlink(context), "HotLink"},
  };
  for (const Item& item : items) {
    auto command = host::QueryInterface<ICommand>(item.object);
    ASSERT_TRUE(command) << item.key;
    EXPECT_EQ(command->Bitmap(), list.Handle(item.key)) << item.key;
    EXPECT_EQ(command->Bitmap(), command->Bitmap()) << item.key;
  }
  auto tool = host::QueryInterface<ITool>(items[2].object);
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->Cursor(), list.Handle("HotLinkCursor"));
  EXPECT_EQ(tool->Cursor(), tool->Cursor());
  // Another object of the same class: the same handle.
  auto other = host::QueryInterface<ICommand>(CreateExtMorvaneHotlink(context));
  EXPECT_EQ(other->Bitmap(), list.Handle("HotLink"));
}

// A command whose picture key the image list does not hold.
class UnknownPictureCommand : public CommandObject<> {
 public:
  UnknownPictureCommand()
      : CommandObject("Morvane_Test", "Test", "NoSuchPicture") {}
  void OnCreate(std::shared_ptr<host::IHostObject>) override {}
  void OnClick() override {}
};

TEST(PicturesTest, KeyMissingFromTheImageListFailsBackToTheHost) {
  auto command = MakeComObject<UnknownPictureCommand>();
  try {
    command->Bitmap();
    FAIL() << "Bitmap answered for a key the image list lacks";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), kElementNotFound);
    EXPECT_EQ(error.source(), "imlMorvaneCommand");
    EXPECT_EQ(error.description(), "Element not found");
  }
  // Keys match without regard to case, as the list matched them; an empty
  // key is missing too.
  const ImageList& list = TheResources().imlMorvaneCommand();
  EXPECT_EQ(list.Handle("hotlinkcursor"), list.Handle("HotLinkCursor"));
  EXPECT_THROW(list.Handle(""), platform::RuntimeError);
}

// Pixel maps the reader refuses, each with the part of its message that
// names the fault.
struct BadXpmCase {
  const char* label;
  std::vector<const char*> lines;
  const char* names;
};

void PrintTo(const BadXpmCase& c, std::ostream* out) { *out << c.label; }

class BadXpmTest : public ::testing::TestWithParam<BadXpmCase> {};

TEST_P(BadXpmTest, IsRefusedWithItsFault) {
  const BadXpmCase& c = GetParam();
  try {
    ReadXpm(c.lines);
    FAIL() << "accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find(c.names), std::string::npos)
        << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, BadXpmTest,
    ::testing::Values(
        BadXpmCase{"NoHeader", {}, "no header"},
        BadXpmCase{"ShortHeader", {"2 2 1"}, "fewer than four"},
        BadXpmCase{"ZeroWidth", {"0 1 1 1", ". c #000000", ""}, "width"},
        BadXpmCase{"RowMissing", {"2 2 1 1", ". c #000000", ".."}, "lines"},
        BadXpmCase{
            "RowTooShort", {"2 2 1 1", ". c #000000", "..", "."}, "row 1"},
        BadXpmCase{
            "UndeclaredColour", {"2 1 1 1", ". c #000000", ".x"}, "undeclared"},
        BadXpmCase{"ColourNotHex", {"1 1 1 1", ". c #00GG00", "."}, "#RRGGBB"},
        BadXpmCase{"ColourByName", {"1 1 1 1", ". c red", "."}, "#RRGGBB"},
        BadXpmCase{"CodeTwice",
                   {"1 1 2 1", ". c #000000", ". c #FFFFFF", "."},
                   "twice"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PictureFileTest, ReadsTwoCharacterCodesAndNoneAsTransparent) {
  const char* const lines[] = {"2 1 2 2", "aa c None", "bb c #102030", "bbaa"};
  const PixelMap map = ReadXpm(lines);
  ASSERT_EQ(map.pixels.size(), 2u);
  EXPECT_EQ(map.At(0, 0), (Rgb{0x10, 0x20, 0x30}));
  EXPECT_EQ(map.At(1, 0), std::nullopt);
  // As a cursor: odd width, so the rows are padded; the decoder checks the
  // sizes and reads the mask back.
  const DecodedPicture file = DecodePicture(EncodeCursorFile(map, 1, 0));
  EXPECT_EQ(file.hot_x, 1);
  EXPECT_EQ(file.At(0, 0), 0xFF102030u);
  EXPECT_EQ(file.At(1, 0), 0u);
}

TEST(PictureFileTest, RefusesWhatTheDeclaredKindCannotHold) {
  const char* const transparent[] = {"1 1 1 1", ". c None", "."};
  EXPECT_THROW(EncodeBitmapFile(ReadXpm(transparent), 24),
               std::invalid_argument);
  const char* const opaque[] = {"1 1 1 1", ". c #FFFFFF", "."};
  EXPECT_THROW(EncodeBitmapFile(ReadXpm(opaque), 16), std::invalid_argument);
  EXPECT_THROW(EncodeCursorFile(ReadXpm(opaque), 1, 0), std::invalid_argument);
  EXPECT_THROW(EncodeCursorFile(ReadXpm(opaque), 0, -1), std::invalid_argument);
  // Seventeen colours do not fit a 16-colour cursor (black is one of them
  // already, for the transparent part).
  std::vector<std::string> text = {"17 1 17 1"};
  std::string row;
  for (int i = 0; i < 17; ++i) {
    const char code = static_cast<char>('a' + i);
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02X0000", i + 1);
    text.push_back(std::string(1, code) + " c " + colour);
    row.push_back(code);
  }
  text.push_back(row);
  std::vector<const char*> lines;
  for (const std::string& line : text) lines.push_back(line.c_str());
  const PixelMap many = ReadXpm(lines);
  EXPECT_THROW(EncodeCursorFile(many, 0, 0), std::invalid_argument);
  EXPECT_NO_THROW(DecodePicture(EncodeBitmapFile(many, 8)));
}

}  // namespace
}  // namespace quarvik::library
