// SPDX-License-Identifier: MIT
// Run-time errors: the one exception type the whole system raises and traps.
//
// An error carries a number, a source and a description, as the error object
// of the platform the system was written for did. Platform errors use the
// familiar small numbers (see ErrorNumber); host failures carry their HRESULT
// as a signed 32-bit number.
#ifndef QUARVIK_PLATFORM_ERROR_H_
#define QUARVIK_PLATFORM_ERROR_H_

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quarvik::platform {

// The platform's error catalogue.
enum ErrorNumber : int32_t {
  kInvalidProcedureCall = 5,  // "Invalid procedure call or argument"
  kOverflow = 6,              // "Overflow"
  kTypeMismatch = 13,         // "Type mismatch"
  kBadFileName = 52,          // "Bad file name or number"
  kFileNotFound = 53,         // "File not found"
  kDeviceIoError = 57,        // "Device I/O error"
  kDiskFull = 61,             // "Disk full"
  kPermissionDenied = 70,     // "Permission denied"
  kPathFileAccessError = 75,  // "Path/File access error"
  kPathNotFound = 76,         // "Path not found"
  kObjectNotSet = 91,      // "Object variable or With block variable not set"
  kInvalidUseOfNull = 94,  // "Invalid use of Null"
};

// The catalogue's description of `number`; "Application-defined or
// object-defined error" for a number the catalogue does not hold.
std::string ErrorDescription(int32_t number);

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int32_t number, std::string source, std::string description);

  // An error of the platform's catalogue, with its catalogue description.
  static RuntimeError FromCatalogue(int32_t number, std::string source = {});

  int32_t number() const { return number_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }

 private:
  int32_t number_;
  std::string source_;
  std::string description_;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_ERROR_H_
