// SPDX-License-Identifier: MIT
// The regedit export format the settings store keeps its keys in
// ("REGEDIT4" or "Windows Registry Editor Version 5.00"; UTF-8 or UTF-16LE):
// a file read into key blocks and value entries, looked up, changed and
// written back. Lines the store does not change keep their text, so a key
// added and deleted again gives back the file byte for byte.
#ifndef QUARVIK_PLATFORM_REGISTRY_EXPORT_H_
#define QUARVIK_PLATFORM_REGISTRY_EXPORT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/text.h"

namespace quarvik::platform::internal {

enum class Format { kVersion5, kRegedit4 };

struct Line {
  std::string text;
  std::string eol;
};

struct ValueEntry {
  std::string folded_name;
  uint32_t type = kRegNone;
  std::string data;  // the bytes as the registry holds them
  bool deletion = false;
  size_t first_line = 0;  // index in Block::lines
  size_t line_count = 1;
};

struct Block {
  std::vector<Line> lead;   // separator lines before a block this store added
  std::vector<Line> lines;  // the "[key]" line first
  bool valid = false;       // names a key under one of the six roots
  bool deletion = false;    // "[-key]"
  std::string folded;       // the key's path, folded for comparing
  std::vector<ValueEntry> values;
};

// One export file as read.
struct ExportDocument {
  bool is_export = true;  // false: a file of another kind, never written
  Format format = Format::kVersion5;
  TextFileEncoding encoding = TextFileEncoding::kUtf16Le;
  std::string eol = "\r\n";
  std::vector<Line> preamble;  // the header line and what precedes the keys
  std::vector<Block> blocks;

  // A store without keys, as a first write creates it (Version 5.00).
  static std::unique_ptr<ExportDocument> NewEmpty();
  // The file's bytes, in whichever encoding it has.
  static std::unique_ptr<ExportDocument> Parse(std::string_view bytes);
  // The file's bytes, in the encoding it was read in.
  std::string Serialize() const;
  // The last line of the file; null when it has none.
  const Line* LastLine() const;

  // Whether the key exists, and the value named `folded_name` in it when
  // `value` is given: the blocks are taken in file order, a "[-key]" block
  // removing the key and everything below it.
  bool Lookup(const std::string& key, const std::string* folded_name,
              const ValueEntry** value) const;
  // The block that a new value of `key` goes into, appended when needed.
  Block* TargetBlock(const std::string& key, RegKey root,
                     const std::vector<std::string>& parts);
  // A new, empty block for the key at the end of the file.
  Block* AppendBlock(RegKey root, const std::vector<std::string>& parts);
  // Sets (replaces or adds) the value `name` of `block` to `stored`, bytes
  // as the format stores them.
  void SetValue(Block* block, std::string_view name, uint32_t type,
                const std::string& stored);
};

// The parts of a key path ("A\\B\\C"), empty parts dropped.
std::vector<std::string> SplitKeyPath(std::string_view path);
// The name of a predefined key ("HKEY_CURRENT_USER"); empty for another.
std::string_view RootNameOf(RegKey root);
bool IsPredefined(RegKey key);
// The key's full path, case-folded for comparing.
std::string FoldedPath(RegKey root, const std::vector<std::string>& parts);
// True when `path` is `key` or lies below it.
bool IsAtOrUnder(const std::string& path, const std::string& key);
bool IsTextType(uint32_t type);
// Text (UTF-8) as the format stores it, and back.
std::string TextToStored(std::string_view utf8, Format format);
std::string StoredToText(std::string_view stored, Format format);

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_REGISTRY_EXPORT_H_
