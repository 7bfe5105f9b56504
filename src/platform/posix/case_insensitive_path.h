// SPDX-License-Identifier: MIT
// Finding a file the way Windows does: without regard to letter case. A
// path written for Windows (a layer parameter file "Borings.lqp" that lies
// here as "borings.lqp", an install root typed in another case) names the
// same entries here.
#ifndef QUARVIK_PLATFORM_POSIX_CASE_INSENSITIVE_PATH_H_
#define QUARVIK_PLATFORM_POSIX_CASE_INSENSITIVE_PATH_H_

#include <string>
#include <string_view>

#include "platform/posix/folder_listings.h"

namespace quarvik::platform::internal {

// The native path of the entry `native_path` names, each component taken
// as it is when an entry of exactly that name exists, else the entry of its
// folder whose name differs only in letter case (the first in sorted byte
// order when several do). From the first component that matches nothing the
// rest stays as given, so a path of a file still to be created keeps its
// own name in a folder found without regard to case. The folders read are
// kept in `listings` when given, for the next paths.
std::string ResolveCaseInsensitively(const std::string& native_path,
                                     FolderListings* listings = nullptr);

// Whether two names are equal without regard to letter case (Unicode case
// folding for UTF-8 names, ASCII letters otherwise).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_POSIX_CASE_INSENSITIVE_PATH_H_
