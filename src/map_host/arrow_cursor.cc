// SPDX-License-Identifier: MIT
#include "map_host/arrow_cursor.h"

#include <cpl_conv.h>
#include <ogr_recordbatch.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "map_host/arrow_decode.h"
#include "map_host/gdal_support.h"
#include "map_host/host_error.h"
#include "map_host/id_lookup.h"

namespace quarvik::map_host {
namespace {

// Features per batch: enough to make the stream's own cost small, few enough
// to keep a batch's memory small.
constexpr const char* kBatchOption = "MAX_FEATURES_IN_BATCH=1024";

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

// A row of a batch, read in place: the batch and the layout outlive it.
// Reading it touches nothing but the batch's memory, so any thread may.
class ArrowRow : public host::IFeature {
 public:
  ArrowRow(const Batch* batch, int64_t row, const ArrowLayout* layout)
      : batch_(batch), row_(row), layout_(layout) {}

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
    return ArrowValue(Child(column.child), column.kind, Row());
  }

  bool TextValue(int32_t index, std::string_view* text) const override {
    if (index <= 0 || index >= layout_->fields->FieldCount() ||
        !layout_->read[index]) {
      return false;
    }
    const Column& column = layout_->column_of[index];
    if (column.child < 0 || column.kind != ColumnKind::kText) return false;
    const ArrowArray& values = Child(column.child);
    if (ArrowIsNull(values, Row())) return false;
    const std::string_view bytes = ArrowText(values, Row());
    if (!TextIsItsOwnValue(bytes)) return false;
    *text = bytes;
    return true;
  }

  std::shared_ptr<host::IGeometry> Shape() const override {
    RequireRead(1);
    return nullptr;  // never read: a search that reads the shape reads rows
  }

  int64_t Id() const { return ArrowInt64(Child(layout_->fid_child), Row()); }

 protected:
  void Point(const Batch* batch, int64_t row) {
    batch_ = batch;
    row_ = row;
  }

 private:
  int64_t Row() const { return batch_->array.offset + row_; }
  const ArrowArray& Child(int child) const {
    return *batch_->array.children[child];
  }
  void RequireRead(int32_t index) const {
    if (!layout_->read[index]) {
      RaiseHostError(kHostInvalidArgument,
                     "The field " + layout_->fields->FieldName(index) +
                         " was not read by this search");
    }
  }

  const Batch* batch_;
  int64_t row_;
  const ArrowLayout* layout_;
};

// A feature of a batch handed out alone: a row that keeps its batch.
class ArrowFeature : public ArrowRow {
 public:
  ArrowFeature(std::shared_ptr<const Batch> batch, int64_t row,
               std::shared_ptr<const ArrowLayout> layout)
      : ArrowRow(batch.get(), row, layout.get()),
        batch_(std::move(batch)),
        layout_(std::move(layout)) {}

  void Refill(std::shared_ptr<const Batch> batch, int64_t row) {
    Point(batch.get(), row);
    batch_ = std::move(batch);
  }

 private:
  std::shared_ptr<const Batch> batch_;
  std::shared_ptr<const ArrowLayout> layout_;
};

// The selected rows of one batch, handed out together: the block owns the
// batch, so the batch is released with the block, on whichever thread drops
// it (an Arrow array is its consumer's to release).
class ArrowBlock : public host::IFeatureBlock {
 public:
  ArrowBlock(std::shared_ptr<const Batch> batch,
             std::shared_ptr<const ArrowLayout> layout)
      : batch_(std::move(batch)), layout_(std::move(layout)) {}

  void Add(int64_t row) {
    rows_.emplace_back(batch_.get(), row, layout_.get());
  }
  void Reserve(int64_t rows) { rows_.reserve(static_cast<size_t>(rows)); }
  bool Empty() const { return rows_.empty(); }

  int32_t FeatureCount() const override {
    return static_cast<int32_t>(rows_.size());
  }
  const host::IFeature& Feature(int32_t index) const override {
    return rows_.at(static_cast<size_t>(index));
  }

 private:
  std::shared_ptr<const Batch> batch_;
  std::shared_ptr<const ArrowLayout> layout_;
  std::vector<ArrowRow> rows_;
};

class ArrowIdCursor : public host::IFeatureBlockCursor {
 public:
  ArrowIdCursor(std::shared_ptr<DataSource> source, LayerLease lease,
                IdList ids, ReadFields read,
                std::shared_ptr<ArrowLayout> layout,
                std::vector<int> attribute_of)
      : source_(std::move(source)),
        lease_(std::move(lease)),
        ids_(std::move(ids)),
        read_(std::move(read)),
        layout_(std::move(layout)),
        attribute_of_(std::move(attribute_of)),
        progress_(*source_, ids_->size()) {}

  ~ArrowIdCursor() override { CloseStream(); }

  std::shared_ptr<host::IFeature> NextFeature() override {
    for (;;) {
      if (!HasRowLeft()) return nullptr;
      const int64_t row = row_++;
      const int64_t id = ArrowInt64(*batch_->array.children[layout_->fid_child],
                                    batch_->array.offset + row);
      if (!ids_->Contains(id, &hint_)) continue;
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

  // The selected rows of the rest of the current batch, or of the next batch
  // that has any.
  std::shared_ptr<host::IFeatureBlock> NextBlock() override {
    for (;;) {
      if (!HasRowLeft()) return nullptr;
      auto block = std::make_shared<ArrowBlock>(batch_, layout_);
      const ArrowArray& ids = *batch_->array.children[layout_->fid_child];
      const int64_t offset = batch_->array.offset;
      const int64_t length = batch_->array.length;
      block->Reserve(length - row_);
      for (; row_ < length; ++row_) {
        if (!ids_->Contains(ArrowInt64(ids, offset + row_), &hint_)) continue;
        block->Add(row_);
        progress_.Returned();
      }
      // The block keeps the batch; the cursor lets go of it.
      batch_.reset();
      if (!block->Empty()) return block;
    }
  }

 private:
  // True while the current batch, or a next one, has a row to look at (an
  // empty batch is passed over); at the stream's end the last feature is let
  // go and the progress ended.
  bool HasRowLeft() {
    while (!batch_ || row_ >= batch_->array.length) {
      if (!NextBatch()) {
        last_.reset();
        progress_.Ended();
        return false;
      }
    }
    return true;
  }

  // The next batch of the stream, opened on the first call; false at its
  // end, when the layer's copy goes back.
  bool NextBatch() {
    if (!lease_) return false;
    if (!open_) OpenStream();
    auto batch = ReadBatch();
    batch_.reset();
    if (!batch) {
      CloseStream();
      scope_.reset();
      lease_.reset();
      return false;
    }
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
    QuietGdalErrors quiet;
    scope_.emplace(lease_->layer(), read_);
    const char* options[] = {"INCLUDE_FID=YES", kBatchOption, nullptr};
    OneReadingThread one_thread;
    if (!lease_->layer().GetArrowStream(&stream_, options)) {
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
    OGRLayer& layer = lease_->layer();
    const char* fid_column = layer.GetFIDColumn();
    const std::string fid_name =
        fid_column != nullptr && *fid_column != '\0' ? fid_column : "OGC_FID";
    const OGRFeatureDefn* definition = layer.GetLayerDefn();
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
  std::optional<LayerLease> lease_;        // until the stream's end
  std::optional<LayerFilterScope> scope_;  // on lease_, while streaming
  IdList ids_;
  ReadFields read_;
  std::shared_ptr<ArrowLayout> layout_;
  std::vector<int> attribute_of_;  // OGR index by field-list position, or -1
  ArrowArrayStream stream_{};
  bool open_ = false;
  std::shared_ptr<const Batch> batch_;
  int64_t row_ = 0;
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
      FewIdsToFetch(*source, ids->size())) {
    return nullptr;
  }
  LayerLease lease = source->Lend();
  if (!lease.layer().TestCapability(OLCFastGetArrowStream)) return nullptr;
  auto layout = std::make_shared<ArrowLayout>();
  layout->fields = fields;
  layout->read = read_positions;
  layout->column_of.resize(read_positions.size());
  std::vector<int> attribute_of(read_positions.size(), -1);
  const OGRFeatureDefn* definition = lease.layer().GetLayerDefn();
  for (size_t position = 0; position < read_positions.size(); ++position) {
    const int attribute = fields->OgrIndex(static_cast<int32_t>(position));
    attribute_of[position] = attribute;
    if (attribute < 0 || !read_positions[position]) continue;
    if (!ColumnKindOf(*definition->GetFieldDefn(attribute),
                      &layout->column_of[position].kind)) {
      return nullptr;  // rows give this field's values
    }
  }
  return std::make_shared<ArrowIdCursor>(source, std::move(lease), ids, read,
                                         std::move(layout),
                                         std::move(attribute_of));
}

}  // namespace quarvik::map_host
