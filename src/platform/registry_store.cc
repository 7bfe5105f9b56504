// SPDX-License-Identifier: MIT
#include "platform/registry_store.h"

#include <optional>

#include "platform/error.h"
#include "platform/text.h"

namespace quarvik::platform::internal {
namespace {

constexpr int32_t kErrorInvalidParameter = 87;

}  // namespace

RegistryStore::RegistryStore(std::string native_path)
    : path_(std::move(native_path)), doc_(ExportDocument::NewEmpty()) {
  if (path_.empty()) {
    state_ = StoreFileState::kRegistryExport;
    loaded_ = true;
  } else {
    Refresh();
  }
}

RegistryStore::~RegistryStore() = default;

StoreFileState RegistryStore::state() {
  std::lock_guard lock(mutex_);
  Refresh();
  return state_;
}

void RegistryStore::Refresh() {
  if (path_.empty()) return;
  StoreFileStamp stamp;
  const StoreFileKind kind = StatStoreFile(path_, &stamp);
  if (kind == StoreFileKind::kMissing || kind == StoreFileKind::kError) {
    if (kind == StoreFileKind::kMissing) {
      if (!loaded_ || state_ != StoreFileState::kMissing) {
        doc_ = ExportDocument::NewEmpty();
        state_ = StoreFileState::kMissing;
        stamp_ = {};
      }
    } else {
      doc_ = ExportDocument::NewEmpty();
      state_ = StoreFileState::kUnreadable;
    }
    loaded_ = true;
    return;
  }
  if (loaded_ && state_ != StoreFileState::kUnreadable && stamp == stamp_) {
    return;
  }
  loaded_ = true;
  stamp_ = stamp;
  std::optional<std::string> bytes;
  // Only a regular file is read (ReadWholeFile): a FIFO would block, a
  // device never end.
  if (kind == StoreFileKind::kFile) bytes = ReadStoreFile(path_);
  if (!bytes) {
    doc_ = ExportDocument::NewEmpty();
    state_ = StoreFileState::kUnreadable;
    return;
  }
  doc_ = ExportDocument::Parse(*bytes);
  state_ = doc_->is_export ? StoreFileState::kRegistryExport
                           : StoreFileState::kNotRegistryExport;
}

bool RegistryStore::Resolve(RegKey root, std::string_view sub_key,
                            KeyRef* ref) const {
  if (IsPredefined(root)) {
    ref->root = root;
    ref->parts.clear();
  } else {
    const auto it = handles_.find(root);
    if (it == handles_.end()) return false;
    *ref = it->second;
  }
  for (std::string& part : SplitKeyPath(sub_key)) {
    ref->parts.push_back(std::move(part));
  }
  return true;
}

int32_t RegistryStore::Begin(RegKey root, std::string_view sub_key,
                             Access access, KeyRef* ref) {
  Refresh();
  if (!Resolve(root, sub_key, ref)) return kErrorInvalidHandle;
  if (state_ == StoreFileState::kUnreadable) return kErrorAccessDenied;
  if (access == Access::kWrite && ref->query_only) return kErrorAccessDenied;
  // A file of another kind reads as empty but is never written over.
  if (access == Access::kWrite &&
      state_ == StoreFileState::kNotRegistryExport) {
    return kErrorAccessDenied;
  }
  return kErrorSuccess;
}

RegKey RegistryStore::NewHandle(KeyRef ref) {
  const RegKey handle = next_handle_;
  next_handle_ += 4;
  handles_[handle] = std::move(ref);
  return handle;
}

int32_t RegistryStore::Open(RegKey root, std::string_view sub_key,
                            RegKey* result) {
  std::lock_guard lock(mutex_);
  KeyRef ref;
  if (const int32_t status = Begin(root, sub_key, Access::kRead, &ref)) {
    return status;
  }
  if (!doc_->Lookup(FoldedPath(ref.root, ref.parts), nullptr, nullptr)) {
    return kErrorFileNotFound;
  }
  ref.query_only = true;
  const RegKey handle = NewHandle(std::move(ref));
  if (result != nullptr) *result = handle;
  return kErrorSuccess;
}

int32_t RegistryStore::Query(RegKey key, std::string_view value_name,
                             uint32_t* type, uint8_t* data, uint32_t* size) {
  std::lock_guard lock(mutex_);
  KeyRef ref;
  if (const int32_t status = Begin(key, {}, Access::kRead, &ref)) {
    return status;
  }
  const std::string folded_name = CaseFoldUtf8(value_name);
  const ValueEntry* value = nullptr;
  if (!doc_->Lookup(FoldedPath(ref.root, ref.parts), &folded_name, &value) ||
      value == nullptr) {
    return kErrorFileNotFound;
  }
  const std::string bytes = IsTextType(value->type)
                                ? StoredToText(value->data, doc_->format)
                                : value->data;
  if (type != nullptr) *type = value->type;
  if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
  if (size == nullptr) return kErrorSuccess;
  const auto needed = static_cast<uint32_t>(bytes.size());
  if (data != nullptr && *size < needed) {
    *size = needed;
    return kErrorMoreData;
  }
  if (data != nullptr) std::copy(bytes.begin(), bytes.end(), data);
  *size = needed;
  return kErrorSuccess;
}

int32_t RegistryStore::Close(RegKey key) {
  std::lock_guard lock(mutex_);
  if (IsPredefined(key)) return kErrorSuccess;
  return handles_.erase(key) == 1 ? kErrorSuccess : kErrorInvalidHandle;
}

int32_t RegistryStore::Create(RegKey root, std::string_view sub_key,
                              RegKey* result) {
  std::lock_guard lock(mutex_);
  KeyRef ref;
  if (const int32_t status = Begin(root, sub_key, Access::kWrite, &ref)) {
    return status;
  }
  if (!doc_->Lookup(FoldedPath(ref.root, ref.parts), nullptr, nullptr)) {
    auto before = std::make_unique<ExportDocument>(*doc_);
    doc_->AppendBlock(ref.root, ref.parts);
    if (const int32_t status = Save(std::move(before)); status != 0) {
      return status;
    }
  }
  const RegKey handle = NewHandle(std::move(ref));
  if (result != nullptr) *result = handle;
  return kErrorSuccess;
}

int32_t RegistryStore::Set(RegKey key, std::string_view value_name,
                           uint32_t type, std::string_view data) {
  std::lock_guard lock(mutex_);
  KeyRef ref;
  if (const int32_t status = Begin(key, {}, Access::kWrite, &ref)) {
    return status;
  }
  const std::string folded = FoldedPath(ref.root, ref.parts);
  if (!doc_->Lookup(folded, nullptr, nullptr)) return kErrorFileNotFound;
  const std::string stored =
      IsTextType(type) ? TextToStored(data, doc_->format) : std::string(data);
  auto before = std::make_unique<ExportDocument>(*doc_);
  Block* block = doc_->TargetBlock(folded, ref.root, ref.parts);
  doc_->SetValue(block, value_name, type, stored);
  return Save(std::move(before));
}

int32_t RegistryStore::DeleteTree(RegKey root, std::string_view sub_key) {
  std::lock_guard lock(mutex_);
  KeyRef ref;
  if (const int32_t status = Begin(root, sub_key, Access::kWrite, &ref)) {
    return status;
  }
  const std::string folded = FoldedPath(ref.root, ref.parts);
  if (!doc_->Lookup(folded, nullptr, nullptr)) return kErrorFileNotFound;
  auto before = std::make_unique<ExportDocument>(*doc_);
  std::erase_if(doc_->blocks, [&folded](const Block& block) {
    return block.valid && !block.deletion && IsAtOrUnder(block.folded, folded);
  });
  return Save(std::move(before));
}

int32_t RegistryStore::Save(std::unique_ptr<ExportDocument> before) {
  if (path_.empty()) return kErrorSuccess;
  if (const int32_t status = ReplaceStoreFile(path_, doc_->Serialize())) {
    doc_ = std::move(before);
    return status;
  }
  StoreFileStamp stamp;
  if (StatStoreFile(path_, &stamp) == StoreFileKind::kFile) stamp_ = stamp;
  state_ = StoreFileState::kRegistryExport;
  return kErrorSuccess;
}

}  // namespace quarvik::platform::internal

namespace quarvik::platform {

StoreFileState GetStoreFileState(std::string_view native_path) {
  if (native_path.empty()) return StoreFileState::kMissing;
  internal::RegistryStore store{std::string(native_path)};
  return store.state();
}

}  // namespace quarvik::platform
