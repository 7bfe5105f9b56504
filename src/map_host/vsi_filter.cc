// SPDX-License-Identifier: MIT
#include "map_host/vsi_filter.h"

#include <cerrno>

namespace quarvik::map_host {

void VsiFilter::Install(const std::string& prefix,
                        std::unique_ptr<VsiFilter> filter) {
  filter->inner_ = VSIFileManager::GetHandler(prefix.c_str());
  VSIFileManager::InstallHandler(prefix, filter.release());
}

VSIVirtualHandle* VsiFilter::Open(const char* path, const char* access,
                                  bool set_error, CSLConstList options) {
  if (Refuses(path, true)) {
    errno = EACCES;
    return nullptr;
  }
  return inner_->Open(path, access, set_error, options);
}

int VsiFilter::Stat(const char* path, VSIStatBufL* stat, int flags) {
  if (Refuses(path, false)) return -1;
  return inner_->Stat(path, stat, flags);
}

int VsiFilter::Unlink(const char* path) {
  if (Refuses(path, false)) return -1;
  return inner_->Unlink(path);
}

int* VsiFilter::UnlinkBatch(CSLConstList files) {
  for (CSLConstList file = files; file && *file; ++file) {
    if (Refuses(*file, false)) return nullptr;
  }
  return inner_->UnlinkBatch(files);
}

int VsiFilter::Mkdir(const char* path, long mode) {
  if (Refuses(path, false)) return -1;
  return inner_->Mkdir(path, mode);
}

int VsiFilter::Rmdir(const char* path) {
  if (Refuses(path, false)) return -1;
  return inner_->Rmdir(path);
}

int VsiFilter::RmdirRecursive(const char* path) {
  if (Refuses(path, false)) return -1;
  return inner_->RmdirRecursive(path);
}

char** VsiFilter::ReadDir(const char* path) {
  if (Refuses(path, false)) return nullptr;
  return inner_->ReadDir(path);
}

char** VsiFilter::ReadDirEx(const char* path, int max_files) {
  if (Refuses(path, false)) return nullptr;
  return inner_->ReadDirEx(path, max_files);
}

char** VsiFilter::SiblingFiles(const char* path) {
  if (Refuses(path, false)) return nullptr;
  return inner_->SiblingFiles(path);
}

int VsiFilter::Rename(const char* from, const char* to) {
  if (Refuses(from, false) || Refuses(to, false)) return -1;
  return inner_->Rename(from, to);
}

int VsiFilter::IsCaseSensitive(const char* path) {
  return inner_->IsCaseSensitive(path);
}

GIntBig VsiFilter::GetDiskFreeSpace(const char* path) {
  if (Refuses(path, false)) return -1;
  return inner_->GetDiskFreeSpace(path);
}

int VsiFilter::SupportsSparseFiles(const char* path) {
  return inner_->SupportsSparseFiles(path);
}

int VsiFilter::HasOptimizedReadMultiRange(const char* path) {
  return inner_->HasOptimizedReadMultiRange(path);
}

const char* VsiFilter::GetActualURL(const char* path) {
  return inner_->GetActualURL(path);
}

const char* VsiFilter::GetOptions() { return inner_->GetOptions(); }

char* VsiFilter::GetSignedURL(const char* path, CSLConstList options) {
  if (Refuses(path, false)) return nullptr;
  return inner_->GetSignedURL(path, options);
}

bool VsiFilter::Sync(const char* source, const char* target,
                     const char* const* options, GDALProgressFunc progress,
                     void* progress_data, char*** outputs) {
  if (Refuses(source, false) || Refuses(target, false)) return false;
  return inner_->Sync(source, target, options, progress, progress_data,
                      outputs);
}

VSIDIR* VsiFilter::OpenDir(const char* path, int recurse_depth,
                           const char* const* options) {
  if (Refuses(path, false)) return nullptr;
  return inner_->OpenDir(path, recurse_depth, options);
}

char** VsiFilter::GetFileMetadata(const char* path, const char* domain,
                                  CSLConstList options) {
  if (Refuses(path, false)) return nullptr;
  return inner_->GetFileMetadata(path, domain, options);
}

bool VsiFilter::SetFileMetadata(const char* path, CSLConstList metadata,
                                const char* domain, CSLConstList options) {
  if (Refuses(path, false)) return false;
  return inner_->SetFileMetadata(path, metadata, domain, options);
}

bool VsiFilter::AbortPendingUploads(const char* path) {
  if (Refuses(path, false)) return false;
  return inner_->AbortPendingUploads(path);
}

std::string VsiFilter::GetStreamingFilename(const std::string& path) const {
  return inner_->GetStreamingFilename(path);
}

bool VsiFilter::IsLocal(const char* path) { return inner_->IsLocal(path); }

bool VsiFilter::SupportsSequentialWrite(const char* path, bool local_temp) {
  return inner_->SupportsSequentialWrite(path, local_temp);
}

bool VsiFilter::SupportsRandomWrite(const char* path, bool local_temp) {
  return inner_->SupportsRandomWrite(path, local_temp);
}

bool VsiFilter::SupportsRead(const char* path) {
  return inner_->SupportsRead(path);
}

}  // namespace quarvik::map_host
