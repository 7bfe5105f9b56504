// SPDX-License-Identifier: MIT
// The data paths of a map document ("source", "raster", "workspace"): a
// path that names a file or folder is taken relative to the document's
// folder; a virtual file system path (/vsi...) or a driver's connection
// string (PG:...) is taken as it is.
#ifndef QUARVIK_MAP_HOST_DATA_PATH_H_
#define QUARVIK_MAP_HOST_DATA_PATH_H_

#include <string>

namespace quarvik::map_host {

// Whether `path` names a file or folder.
bool IsFilePath(const std::string& path);

// The path `data_path` names, from the absolute folder `base_folder`.
std::string ResolvedDataPath(const std::string& base_folder,
                             const std::string& data_path);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_DATA_PATH_H_
