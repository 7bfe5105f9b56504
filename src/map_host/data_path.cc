// SPDX-License-Identifier: MIT
#include "map_host/data_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quarvik::map_host {

// Sorts data paths by their text alone, without looking at the disk, and joins relative file paths
// to the base folder in normalized form; other strings pass through unchanged.
bool IsFilePath(const std::string& path) {
  if (path.rfind("/vsi", 0) == 0) return false;
  const size_t colon = path.find(':');
  // A colon at index 1 follows a drive letter, so "C:/a.gpkg" is a file path, while "PG:dbname=x"
  // is not.
  if (colon == std::string::npos || colon < 2) return true;
  return !std::all_of(path.begin(), path.begin() + colon, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

std::string ResolvedDataPath(const std::string& base_folder,
                             const std::string& data_path) {
  if (!IsFilePath(data_path)) return data_path;
  const std::filesystem::path path(data_path);
  if (path.is_absolute()) return path.lexically_normal().string();
  return (std::filesystem::path(base_folder) / path)
      .lexically_normal()
      .string();
}

}  // namespace quarvik::map_host
