// SPDX-License-Identifier: MIT
#include "platform/error.h"

#include <utility>

namespace quarvik::platform {

// Supplies the catalogue's texts and builds the errors that carry them. FromCatalogue looks up the
// description by number and passes it to the constructor, which stores it for both what() and
// description().
std::string ErrorDescription(int32_t number) {
  switch (number) {
    case kInvalidProcedureCall:
      return "Invalid procedure call or argument";
    case kOverflow:
      return "Overflow";
    case kTypeMismatch:
      return "Type mismatch";
    case kBadFileName:
      return "Bad file name or number";
    case kFileNotFound:
      return "File not found";
    case kDeviceIoError:
      return "Device I/O error";
    case kDiskFull:
      return "Disk full";
    case kPermissionDenied:
      return "Permission denied";
    case kPathFileAccessError:
      return "Path/File access error";
    case kPathNotFound:
      return "Path not found";
    case kObjectNotSet:
      return "Object variable or With block variable not set";
    case kInvalidUseOfNull:
      return "Invalid use of Null";
    // A number outside the catalogue is not refused: the error keeps its number and gets this
    // general text.
    default:
      return "Application-defined or object-defined error";
  }
}

// The base class is initialized first and copies the description; only afterwards is it moved into
// description_, so both hold the full text.
RuntimeError::RuntimeError(int32_t number, std::string source,
                           std::string description)
    : std::runtime_error(description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

RuntimeError RuntimeError::FromCatalogue(int32_t number, std::string source) {
  return RuntimeError(number, std::move(source), ErrorDescription(number));
}

}  // namespace quarvik::platform
