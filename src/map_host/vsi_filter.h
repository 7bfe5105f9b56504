// SPDX-License-Identifier: MIT
// A GDAL file system handler put in front of another: every call goes to the
// handler it replaces unless the filter refuses it first. The local-file
// guard and the network guard are built on it.
#ifndef QUARVIK_MAP_HOST_VSI_FILTER_H_
#define QUARVIK_MAP_HOST_VSI_FILTER_H_

#include <cpl_vsi_virtual.h>

#include <memory>
#include <string>

namespace quarvik::map_host {

class VsiFilter : public VSIFilesystemHandler {
 public:
  // Replaces the handler of `prefix` ("" is the local file system) with
  // `filter`, which passes the calls it lets through to the one it
  // replaces. GDAL owns the filter; the handler replaced stays alive for the
  // process (GDAL may have it under several prefixes, each filtered apart).
  static void Install(const std::string& prefix,
                      std::unique_ptr<VsiFilter> filter);

  // Whether the call on `path` is refused; a refusal raises its reason as
  // GDAL's error. `for_open`: the call opens the file.
  virtual bool Refuses(const char* path, bool for_open) = 0;

  VSIVirtualHandle* Open(const char* path, const char* access, bool set_error,
                         CSLConstList options) override;
  int Stat(const char* path, VSIStatBufL* stat, int flags) override;
  int Unlink(const char* path) override;
  int* UnlinkBatch(CSLConstList files) override;
  int Mkdir(const char* path, long mode) override;
  int Rmdir(const char* path) override;
  int RmdirRecursive(const char* path) override;
  char** ReadDir(const char* path) override;
  char** ReadDirEx(const char* path, int max_files) override;
  char** SiblingFiles(const char* path) override;
  int Rename(const char* from, const char* to) override;
  int IsCaseSensitive(const char* path) override;
  GIntBig GetDiskFreeSpace(const char* path) override;
  int SupportsSparseFiles(const char* path) override;
  int HasOptimizedReadMultiRange(const char* path) override;
  const char* GetActualURL(const char* path) override;
  const char* GetOptions() override;
  char* GetSignedURL(const char* path, CSLConstList options) override;
  bool Sync(const char* source, const char* target, const char* const* options,
            GDALProgressFunc progress, void* progress_data,
            char*** outputs) override;
  VSIDIR* OpenDir(const char* path, int recurse_depth,
                  const char* const* options) override;
  char** GetFileMetadata(const char* path, const char* domain,
                         CSLConstList options) override;
  bool SetFileMetadata(const char* path, CSLConstList metadata,
                       const char* domain, CSLConstList options) override;
  bool AbortPendingUploads(const char* path) override;
  std::string GetStreamingFilename(const std::string& path) const override;
  bool IsLocal(const char* path) override;
  bool SupportsSequentialWrite(const char* path, bool local_temp) override;
  bool SupportsRandomWrite(const char* path, bool local_temp) override;
  bool SupportsRead(const char* path) override;

 private:
  VSIFilesystemHandler* inner_ = nullptr;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_VSI_FILTER_H_
