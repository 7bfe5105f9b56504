// SPDX-License-Identifier: MIT
#include "map_host/arrow_cursor.h"

#include <cpl_conv.h>
#include <ogr_recordbatch.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "map_host/gdal_support.h"
#include "map_host/host_error.h"

namespace quarvik::map_host {
namespace {

// Features per batch: enough to make the stream's own cost small, few enough
// to keep a batch's memory small.
constexpr const char* kBatchOption = "MAX_FEATURES_IN_BATCH=1024";

// How a column's values are read.
enum class ColumnKind { kInt16, kInt32, kBoolean, kInt64, kReal, kText };

struct Column {
  int child = -1;  // index among the batch's columns
  ColumnKind kind = ColumnKind::kInt32;
};

// Where a search's values are in its batches.
struct ArrowLayout {
  std::shared_ptr<const FieldList> fields;
  std::vector<bool> read;         // by field-list position
  std::vector<Column> column_of;  // by field-list position
  int fid_child = -1;
};

// One batch of the stream, released with its last row.
struct Batch {
  ArrowArray array{};
  Batch() = default;
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  ~Batch() {
    if (array.release != nullptr) array.release(&array);
  }
};

// The column kind of OGR field `definition`, where the stream gives its
// values as a row read does; false otherwise.
bool KindOf(const OGRFieldDefn& definition, ColumnKind* kind) {
  switch (definition.GetType()) {
    case OFTInteger:
      switch (definition.GetSubType()) {
        case OFSTBoolean:
          *kind = ColumnKind::kBoolean;
          return true;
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

// The Arrow format a column of `kind` must have.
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

// While alive, the stream reads its batches on the calling thread. A
// reading thread of its own would hold a second page cache and batches in
// flight, more memory than it saves time.
class OneReadingThread {
 public:
  OneReadingThread() {
    const char* previous =
        CPLGetThreadLocalConfigOption("GDAL_NUM_THREADS", nullptr);
    if (previous != nullptr) previous_ = previous;
    had_previous_ = previous != nullptr;
    CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS", "1");
  }
  ~OneReadingThread() {
    CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS",
                                  had_previous_ ? previous_.c_str() : nullptr);
  }
  OneReadingThread(const OneReadingThread&) = delete;
  OneReadingThread& operator=(const OneReadingThread&) = delete;

 private:
  std::string previous_;
  bool had_previous_ = false;
};

bool Bit(const void* bitmap, int64_t index) {
  const auto* bytes = static_cast<const uint8_t*>(bitmap);
  return (bytes[index >> 3] >> (index & 7)) & 1;
}

template <class T>
T Fixed(const ArrowArray& column, int64_t row) {
  return static_cast<const T*>(column.buffers[1])[column.offset + row];
}

// A feature of a batch: a row index into it.
class ArrowFeature : public host::IFeature {
 public:
  ArrowFeature(std::shared_ptr<const Batch> batch, int64_t row,
               std::shared_ptr<const ArrowLayout> layout)
      : batch_(std::move(batch)), row_(row), layout_(std::move(layout)) {}

  void Refill(std::shared_ptr<const Batch> batch, int64_t row) {
    batch_ = std::move(batch);
    row_ = row;
  }

  std::shared_ptr<host::IFields> Fields() const override {
    return std::const_pointer_cast<FieldList>(layout_->fields);
  }

  platform::Variant Value(int32_t index) const override {
    const FieldList& fields = *layout_->fields;
    if (index < 0 || index >= fields.FieldCount()) {
      RaiseHostError(kHostInvalidArgument,
                     "The field index " + std::to_string(index) +
                         " is outside the " +
                         std::to_string(fields.FieldCount()) + " fields");
    }
    if (index == 0) {
      const int64_t id = Id();
      if (id >= std::numeric_limits<int32_t>::min() &&
          id <= std::numeric_limits<int32_t>::max()) {
        return static_cast<int32_t>(id);
      }
      return id;
    }
    RequireRead(index);
    const Column& column = layout_->column_of[index];
    const ArrowArray& values = Child(column.child);
    if (IsNull(values)) return platform::Null{};
    switch (column.kind) {
      case ColumnKind::kInt16:
        return Fixed<int16_t>(values, Row());
      case ColumnKind::kInt32:
        return Fixed<int32_t>(values, Row());
      case ColumnKind::kBoolean:
        return Bit(values.buffers[1], values.offset + Row());
      case ColumnKind::kInt64:
        return Fixed<int64_t>(values, Row());
      case ColumnKind::kReal:
        return Fixed<double>(values, Row());
      case ColumnKind::kText:
        return TextFieldValue(Text(values));
    }
    return platform::ObjectRef{};
  }

  bool TextValue(int32_t index, std::string_view* text) const override {
    if (index <= 0 || index >= layout_->fields->FieldCount() ||
        !layout_->read[index]) {
      return false;
    }
    const Column& column = layout_->column_of[index];
    if (column.child < 0 || column.kind != ColumnKind::kText) return false;
    const ArrowArray& values = Child(column.child);
    if (IsNull(values)) return false;
    const std::string_view bytes = Text(values);
    if (!TextIsItsOwnValue(bytes)) return false;
    *text = bytes;
    return true;
  }

  std::shared_ptr<host::IGeometry> Shape() const override {
    RequireRead(1);
    return nullptr;  // never read: a search that reads the shape reads rows
  }

  int64_t Id() const {
    return Fixed<int64_t>(Child(layout_->fid_child), Row());
  }

 private:
  int64_t Row() const { return batch_->array.offset + row_; }
  const ArrowArray& Child(int child) const {
    return *batch_->array.children[child];
  }
  bool IsNull(const ArrowArray& values) const {
    return values.null_count != 0 && values.buffers[0] != nullptr &&
           !Bit(values.buffers[0], values.offset + Row());
  }
  std::string_view Text(const ArrowArray& values) const {
    const auto* offsets = static_cast<const int32_t*>(values.buffers[1]);
    const int64_t at = values.offset + Row();
    const char* data = static_cast<const char*>(values.buffers[2]);
    return {data + offsets[at],
            static_cast<size_t>(offsets[at + 1] - offsets[at])};
  }
  void RequireRead(int32_t index) const {
    if (!layout_->read[index]) {
      RaiseHostError(kHostInvalidArgument,
                     "The field " + layout_->fields->FieldName(index) +
                         " was not read by this search");
    }
  }

  std::shared_ptr<const Batch> batch_;
  int64_t row_;
  std::shared_ptr<const ArrowLayout> layout_;
};

class ArrowIdCursor : public host::IFeatureCursor {
 public:
  ArrowIdCursor(std::shared_ptr<DataSource> source, IdList ids, ReadFields read,
                std::shared_ptr<ArrowLayout> layout,
                std::vector<int> attribute_of)
      : source_(std::move(source)),
        ids_(std::move(ids)),
        read_(std::move(read)),
        layout_(std::move(layout)),
        attribute_of_(std::move(attribute_of)),
        progress_(*source_, ids_->size()) {}

  ~ArrowIdCursor() override {
    CloseStream();
    source_->Release(this);
  }

  std::shared_ptr<host::IFeature> NextFeature() override {
    for (;;) {
      if (!batch_ || row_ >= batch_->array.length) {
        if (!NextBatch()) {
          last_.reset();
          progress_.Ended();
          return nullptr;
        }
      }
      const int64_t row = row_++;
      const int64_t id =
          Fixed<int64_t>(*batch_->array.children[layout_->fid_child],
                         batch_->array.offset + row);
      if (!Selected(id)) continue;
      if (last_ && last_.use_count() == 1) {
        last_->Refill(batch_, row);
      } else {
        last_ = std::make_shared<ArrowFeature>(batch_, row, layout_);
      }
      progress_.Returned();
      return last_;
    }
  }
  std::shared_ptr<host::IRow> NextRow() override { return NextFeature(); }

 private:
  bool Selected(int64_t id) { return ids_->Contains(id, &hint_); }

  // The next batch of the stream; false at its end. Opens the stream again,
  // and moves past what was read, when another reader used the layer.
  bool NextBatch() {
    if (done_) return false;
    if (source_->Claim(this) || !open_) {
      OpenStream();
      int64_t skipped = 0;
      while (skipped < rows_read_) {
        auto batch = ReadBatch();
        if (!batch) {
          done_ = true;
          return false;
        }
        const int64_t length = batch->array.length;
        if (skipped + length > rows_read_) {
          batch_ = std::move(batch);
          row_ = rows_read_ - skipped;
          return true;
        }
        skipped += length;
      }
    }
    auto batch = ReadBatch();
    batch_.reset();
    if (!batch) {
      done_ = true;
      return false;
    }
    rows_read_ += batch->array.length;
    batch_ = std::move(batch);
    row_ = 0;
    return true;
  }

  std::shared_ptr<const Batch> ReadBatch() {
    QuietGdalErrors quiet;
    OneReadingThread one_thread;
    auto batch = std::make_shared<Batch>();
    if (stream_.get_next(&stream_, &batch->array) != 0) {
      const char* message = stream_.get_last_error(&stream_);
      RaiseHostError(kHostFail, std::string("The features could not be read") +
                                    (message != nullptr && *message != '\0'
                                         ? std::string(": ") + message
                                         : std::string()));
    }
    if (batch->array.release == nullptr) return nullptr;
    return batch;
  }

  void OpenStream() {
    CloseStream();
    QuietGdalErrors quiet;
    source_->UseReadFields(read_);
    OGRLayer& layer = source_->layer();
    layer.SetSpatialFilter(nullptr);
    layer.SetAttributeFilter(nullptr);
    layer.ResetReading();
    const char* options[] = {"INCLUDE_FID=YES", kBatchOption, nullptr};
    OneReadingThread one_thread;
    if (!layer.GetArrowStream(&stream_, options)) {
      RaiseGdalError("The features could not be read");
    }
    open_ = true;
    ArrowSchema schema{};
    if (stream_.get_schema(&stream_, &schema) != 0) {
      RaiseGdalError("The features could not be read");
    }
    const bool fits = MapColumns(schema);
    schema.release(&schema);
    if (!fits) {
      RaiseHostError(kHostFail,
                     "The features could not be read: the layer's columns "
                     "are not as its fields say");
    }
  }

  // Finds the columns of the id and of every field read.
  bool MapColumns(const ArrowSchema& schema) {
    const char* fid_column = source_->layer().GetFIDColumn();
    const std::string fid_name =
        fid_column != nullptr && *fid_column != '\0' ? fid_column : "OGC_FID";
    const OGRFeatureDefn* definition = source_->layer().GetLayerDefn();
    layout_->fid_child = -1;
    for (int child = 0; child < schema.n_children; ++child) {
      const ArrowSchema& column = *schema.children[child];
      const std::string_view name = column.name != nullptr ? column.name : "";
      if (layout_->fid_child < 0 && name == fid_name &&
          std::string_view(column.format) == "l") {
        layout_->fid_child = child;
        continue;
      }
      for (size_t position = 0; position < attribute_of_.size(); ++position) {
        const int attribute = attribute_of_[position];
        if (attribute < 0 || !layout_->read[position]) continue;
        if (name != definition->GetFieldDefn(attribute)->GetNameRef()) continue;
        Column& mapped = layout_->column_of[position];
        if (!FormatFits(mapped.kind, column.format)) return false;
        mapped.child = child;
      }
    }
    if (layout_->fid_child < 0) return false;
    for (size_t position = 0; position < attribute_of_.size(); ++position) {
      if (attribute_of_[position] >= 0 && layout_->read[position] &&
          layout_->column_of[position].child < 0) {
        return false;
      }
    }
    return true;
  }

  void CloseStream() {
    batch_.reset();
    if (open_ && stream_.release != nullptr) stream_.release(&stream_);
    stream_ = ArrowArrayStream{};
    open_ = false;
  }

  std::shared_ptr<DataSource> source_;
  IdList ids_;
  ReadFields read_;
  std::shared_ptr<ArrowLayout> layout_;
  std::vector<int> attribute_of_;  // OGR index by field-list position, or -1
  ArrowArrayStream stream_{};
  bool open_ = false;
  bool done_ = false;
  std::shared_ptr<const Batch> batch_;
  int64_t row_ = 0;
  int64_t rows_read_ = 0;
  size_t hint_ = 0;
  std::shared_ptr<ArrowFeature> last_;
  ReadProgress progress_;
};

}  // namespace

std::shared_ptr<host::IFeatureCursor> MakeArrowIdCursor(
    const std::shared_ptr<DataSource>& source, const IdList& ids,
    const ReadFields& read, const std::vector<bool>& read_positions) {
  const auto& fields = source->fields();
  if (read.all || read.geometry || !fields->has_shape() ||
      source->FetchIdsOneByOne(ids->size()) ||
      !source->layer().TestCapability(OLCFastGetArrowStream)) {
    return nullptr;
  }
  auto layout = std::make_shared<ArrowLayout>();
  layout->fields = fields;
  layout->read = read_positions;
  layout->column_of.resize(read_positions.size());
  std::vector<int> attribute_of(read_positions.size(), -1);
  const OGRFeatureDefn* definition = source->layer().GetLayerDefn();
  for (size_t position = 0; position < read_positions.size(); ++position) {
    const int attribute = fields->OgrIndex(static_cast<int32_t>(position));
    attribute_of[position] = attribute;
    if (attribute < 0 || !read_positions[position]) continue;
    if (!KindOf(*definition->GetFieldDefn(attribute),
                &layout->column_of[position].kind)) {
      return nullptr;  // rows give this field's values
    }
  }
  return std::make_shared<ArrowIdCursor>(source, ids, read, std::move(layout),
                                         std::move(attribute_of));
}

}  // namespace quarvik::map_host
