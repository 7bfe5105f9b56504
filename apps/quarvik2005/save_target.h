// SPDX-License-Identifier: MIT
// The --save target, checked before the action runs: a file the map can be
// written to afterwards, and none of the files the hand-off reads or writes
// (the map itself, the settings store, Morvane's work file or activator),
// which the map written back would replace.
#ifndef QUARVIK_APPS_QUARVIK2005_SAVE_TARGET_H_
#define QUARVIK_APPS_QUARVIK2005_SAVE_TARGET_H_

#include <string>
#include <vector>

#include "platform/env.h"

namespace quarvik::cli {

// A file the hand-off uses, by its native path, with what it is for.
struct UsedFile {
  std::string native_path;
  std::string what;  // "the map document", "the settings store", ...
};

// The files an action of this session uses: the map and the store as given,
// and, when the store names an install root, its work file and activator
// found as the platform finds them (without regard to letter case).
std::vector<UsedFile> FilesTheHandOffUses(platform::Env& platform,
                                          const std::string& store_path,
                                          const std::string& map_path);

// Raises BadInput (kind "save") when `save_path` cannot take the map: a
// folder, a FIFO or device, a missing or unwritable folder, a name longer
// than its folder allows, or the same file as one of `used`, by identity (a
// link or a second name of it included; a name still to be created is the
// same file when its folder is the same folder and the name is the same
// without regard to letter case). An empty path is no target.
void CheckSaveTarget(const std::string& save_path,
                     const std::vector<UsedFile>& used);

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_SAVE_TARGET_H_
