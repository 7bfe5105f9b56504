// SPDX-License-Identifier: MIT
#include "platform/registry_export.h"

#include <array>
#include <optional>

#include "platform/text.h"

namespace quarvik::platform::internal {
namespace {

// Turns the text of a regedit export into key blocks and value entries, and back. Parse splits the
// decoded text into lines, starts a block at each line that opens with "[", and has ParseBlock
// derive the folded path and the values. Lookup and TargetBlock walk the blocks in file order, so
// later blocks override earlier ones. The lines are the real content: Serialize writes them and
// ignores the parsed values. SetValue therefore edits lines and then runs ParseBlock again,
// because the line indexes in the value entries fit only the lines they were parsed from.
constexpr std::string_view kVersion5Header =
    "Windows Registry Editor Version 5.00";
constexpr std::string_view kRegedit4Header = "REGEDIT4";

struct RootName {
  std::string_view name;
  RegKey key;
};
// Read in both directions: ParseBlock goes from name to key, RootNameOf from key to name.
constexpr std::array<RootName, 6> kRoots = {{
    {"HKEY_CLASSES_ROOT", kHkeyClassesRoot},
    {"HKEY_CURRENT_USER", kHkeyCurrentUser},
    {"HKEY_LOCAL_MACHINE", kHkeyLocalMachine},
    {"HKEY_USERS", kHkeyUsers},
    {"HKEY_CURRENT_CONFIG", kHkeyCurrentConfig},
    {"HKEY_DYN_DATA", kHkeyDynData},
}};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

// Only the letters A to Z of `s` are lowered, so the prefix must be given in lower case: "DWORD:1"
// matches "dword:", but a prefix "DWORD:" would match nothing. ParseBlock folds the root names for
// this reason.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char a =
        s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] + 32) : s[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digit limit keeps the value from overflowing, since 8 hex digits just fill 32 bits. "1f"
// gives 1 * 16 + 15 = 31; an empty text or a stray character gives nullopt.
std::optional<uint32_t> ParseHex(std::string_view s, size_t max_digits) {
  if (s.empty() || s.size() > max_digits) return std::nullopt;
  uint32_t value = 0;
  for (const char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value;
}

}  // namespace

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // A path that ends in a backslash leaves start equal to the size, which still yields one empty
  // part to drop. "A\\B\" and "A\B" therefore give the same two parts.
  while (start <= path.size()) {
    const size_t slash = path.find('\\', start);
    const std::string_view part = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos
                                               : slash - start);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// The view points at a literal in kRoots, so it stays valid. IsPredefined relies on the empty
// answer for an unknown key.
std::string_view RootNameOf(RegKey root) {
  for (const RootName& r : kRoots) {
    if (r.key == root) return r.name;
  }
  return {};
}

bool IsPredefined(RegKey key) { return !RootNameOf(key).empty(); }

// The root name is used as kRoots spells it and only the parts are folded, as in
// "HKEY_CURRENT_USER\software\foo". A key to be compared with Block::folded has to be built the
// same way.
std::string FoldedPath(RegKey root, const std::vector<std::string>& parts) {
  std::string out(RootNameOf(root));
  for (const std::string& part : parts) {
    out.push_back('\\');
    out.append(CaseFoldUtf8(part));
  }
  return out;
}

// The character behind the prefix must be a backslash, otherwise "...\foobar" would count as lying
// below "...\foo".
bool IsAtOrUnder(const std::string& path, const std::string& key) {
  return path.size() >= key.size() && path.compare(0, key.size(), key) == 0 &&
         (path.size() == key.size() || path[key.size()] == '\\');
}

bool IsTextType(uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// The format, not the file's encoding, picks the byte form: a Version 5.00 file saved as UTF-8
// still holds its text data as UTF-16LE.
std::string TextToStored(std::string_view utf8, Format format) {
  return format == Format::kVersion5 ? Utf8ToUtf16Le(utf8) : Utf8ToCp1252(utf8);
}

std::string StoredToText(std::string_view stored, Format format) {
  return format == Format::kVersion5 ? Utf16LeToUtf8(stored)
                                     : Cp1252ToUtf8(stored);
}

namespace {

// Reads a quoted text starting at s[*pos] == '"' with the \\ and \" escapes;
// *pos ends after the closing quote.
std::optional<std::string> ParseQuoted(std::string_view s, size_t* pos) {
  std::string out;
  size_t i = *pos + 1;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return out;
    }
    // A backslash before any other character stands for itself and is copied by the general case
    // below.
    if (c == '\\' && i + 1 < s.size() &&
        (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out.push_back(s[i + 1]);
      i += 2;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  // No closing quote was found; *pos is left as it was.
  return std::nullopt;
}

// Parses the value that begins at lines[j] (continued over lines that end in
// a backslash for hex data). Sets *consumed to the number of lines used.
// False for a line that is not a well-formed value.
bool ParseValue(const std::vector<Line>& lines, size_t j, Format format,
                ValueEntry* out, size_t* consumed) {
  *consumed = 1;
  const std::string_view s = TrimBlanks(lines[j].text);
  if (s.empty() || s.front() == ';') return false;
  size_t pos = 0;
  std::string name;
  // "@" leaves the name empty, which is how the key's default value is stored; ValueLines writes
  // an empty name as "@" again.
  if (s.front() == '@') {
    pos = 1;
  } else if (s.front() == '"') {
    std::optional<std::string> quoted = ParseQuoted(s, &pos);
    if (!quoted) return false;
    name = std::move(*quoted);
  } else {
    return false;
  }
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  if (pos >= s.size() || s[pos] != '=') return false;
  ++pos;
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  std::string_view rest = s.substr(pos);

  // The entry is filled before the data has been checked, so after a false return it may be half
  // set and must be dropped, as ParseBlock does.
  out->folded_name = CaseFoldUtf8(name);
  out->first_line = j;
  out->deletion = false;
  if (!rest.empty() && rest.front() == '"') {
    size_t end = 0;
    std::optional<std::string> text = ParseQuoted(rest, &end);
    // Only blanks may follow the closing quote.
    if (!text || !TrimBlanks(rest.substr(end)).empty()) return false;
    out->type = kRegSz;
    // The stored bytes include the terminating zero, which the quoted form leaves out: "ab" in
    // Version 5.00 becomes 61 00 62 00 00 00.
    out->data = TextToStored(*text + '\0', format);
    return true;
  }
  // An entry of the form "name"=- stays in the list, because Lookup needs it to cancel a value of
  // that name set earlier in the file.
  if (rest == "-") {
    out->deletion = true;
    return true;
  }
  if (StartsWithNoCase(rest, "dword:")) {
    const std::optional<uint32_t> v = ParseHex(TrimBlanks(rest.substr(6)), 8);
    if (!v) return false;
    out->type = kRegDword;
    out->data.clear();
    // The lowest byte goes first: dword:00000102 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i) {
      out->data.push_back(static_cast<char>((*v >> (8 * i)) & 0xFF));
    }
    return true;
  }
  if (!StartsWithNoCase(rest, "hex")) return false;
  // Join the continuation lines.
  std::string joined(rest);
  size_t k = j;
  // Both `rest` and the joined lines are trimmed, so a backslash followed by blanks still
  // continues the value. On the block's last line the backslash stays in the text and makes the
  // parse below fail.
  while (!joined.empty() && joined.back() == '\\' && k + 1 < lines.size()) {
    joined.pop_back();
    ++k;
    joined.append(TrimBlanks(lines[k].text));
  }
  *consumed = k - j + 1;
  std::string_view h(joined);
  h.remove_prefix(3);
  // Plain "hex:" means binary data; another type stands in parentheses as a hex number, as in
  // "hex(7):".
  uint32_t type = kRegBinary;
  if (!h.empty() && h.front() == '(') {
    const size_t close = h.find(')');
    if (close == std::string_view::npos) return false;
    const std::optional<uint32_t> t =
        ParseHex(TrimBlanks(h.substr(1, close - 1)), 8);
    if (!t) return false;
    type = *t;
    h.remove_prefix(close + 1);
  }
  if (h.empty() || h.front() != ':') return false;
  h.remove_prefix(1);
  std::string bytes;
  while (!h.empty()) {
    const size_t comma = h.find(',');
    const std::string_view token = TrimBlanks(h.substr(0, comma));
    // Empty items are skipped, so "01,02," gives two bytes, and "hex:" with nothing behind it
    // gives a value without data.
    if (!token.empty()) {
      const std::optional<uint32_t> b = ParseHex(token, 2);
      if (!b) return false;
      bytes.push_back(static_cast<char>(*b));
    }
    if (comma == std::string_view::npos) break;
    h.remove_prefix(comma + 1);
  }
  out->type = type;
  out->data = std::move(bytes);
  return true;
}

// Reads the key line and the values of a block; malformed lines are left
// as text and take no part.
void ParseBlock(Block* block, Format format) {
  // The results are reset first because SetValue runs this again on a block already parsed. The
  // block must have at least its head line.
  block->valid = false;
  block->deletion = false;
  block->values.clear();
  const std::string_view head = TrimBlanks(block->lines.front().text);
  if (head.size() < 2 || head.front() != '[' || head.back() != ']') return;
  std::string_view path = head.substr(1, head.size() - 2);
  if (!path.empty() && path.front() == '-') {
    block->deletion = true;
    path.remove_prefix(1);
  }
  const size_t slash = path.find('\\');
  const std::string_view root_name = path.substr(0, slash);
  RegKey root = 0;
  for (const RootName& r : kRoots) {
    // Equal length together with the prefix test makes this a comparison of the whole name.
    if (r.name.size() == root_name.size() &&
        StartsWithNoCase(root_name, CaseFoldUtf8(r.name))) {
      root = r.key;
    }
  }
  // An unknown root leaves the block invalid: Lookup and TargetBlock pass over it, while Serialize
  // still writes its lines.
  if (root == 0) return;
  block->valid = true;
  block->folded = FoldedPath(root, SplitKeyPath(slash == std::string_view::npos
                                                    ? std::string_view()
                                                    : path.substr(slash + 1)));
  if (block->deletion) return;
  for (size_t j = 1; j < block->lines.size();) {
    ValueEntry entry;
    size_t consumed = 1;
    if (ParseValue(block->lines, j, format, &entry, &consumed)) {
      entry.line_count = consumed;
      block->values.push_back(std::move(entry));
    }
    // Malformed hex data also moves past its continuation lines, so those are not tried as values
    // of their own.
    j += consumed;
  }
}

// Each line keeps its own line end, so mixed files come back unchanged: "a\r\nb" gives "a" with
// "\r\n" and "b" with an empty end. A final line end adds no empty line after it.
std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      lines.push_back({text.substr(start), ""});
      break;
    }
    size_t end = lf;
    std::string eol = "\n";
    if (end > start && text[end - 1] == '\r') {
      --end;
      eol = "\r\n";
    }
    lines.push_back({text.substr(start, end - start), eol});
    start = lf + 1;
  }
  return lines;
}

// The width is a minimum: 10 with width 2 gives "0a", and larger numbers keep all their digits.
// The do loop makes 0 come out as "0" instead of nothing.
std::string HexLowercase(uint32_t value, int width) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(out.size()) < width) out.insert(out.begin(), '0');
  return out;
}

// The reverse of ParseQuoted: C:\x is written as "C:\\x".
std::string EscapeQuoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// The text of a REG_SZ value that can be written in the "name"="text" form:
// it ends in its one terminating zero and holds no line break.
std::optional<std::string> StringForm(const std::string& data, Format format) {
  const size_t unit = format == Format::kVersion5 ? 2 : 1;
  if (data.size() < unit || data.size() % unit != 0) return std::nullopt;
  // The last unit must be all zero bytes; a text without its terminator would gain one when read
  // back.
  if (data.find_first_not_of('\0', data.size() - unit) != std::string::npos) {
    return std::nullopt;
  }
  const std::string body = data.substr(0, data.size() - unit);
  for (size_t i = 0; i < body.size(); i += unit) {
    // A unit is zero when the next nonzero byte lies beyond it, or when there is none, as npos is
    // the largest value. Such a zero inside the text rules out the quoted form.
    if (body.find_first_not_of('\0', i) >= i + unit) return std::nullopt;
  }
  std::string text = StoredToText(body, format);
  // Bytes that the conversion to text and back would change are left to the hex form, which keeps
  // them exactly.
  if (TextToStored(text, format) != body) return std::nullopt;
  if (text.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  return text;
}

// Picks the readable form only where ParseValue gets the same bytes back from it. Other data falls
// through to hex with its type: a REG_SZ without a terminator becomes "hex(1):", and a DWORD that
// is not 4 bytes long becomes "hex(4):".
std::vector<Line> ValueLines(std::string_view name, uint32_t type,
                             const std::string& data, Format format,
                             const std::string& eol) {
  const std::string head = (name.empty() ? "@" : EscapeQuoted(name)) + "=";
  if (type == kRegSz) {
    if (std::optional<std::string> text = StringForm(data, format)) {
      return {{head + EscapeQuoted(*text), eol}};
    }
  }
  if (type == kRegDword && data.size() == 4) {
    uint32_t v = 0;
    // Starts at the highest byte, undoing the order ParseValue stores: 02 01 00 00 gives 00000102.
    // The cast to uint8_t stops a byte above 7F from extending its sign over the others.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data[i]);
    return {{head + "dword:" + HexLowercase(v, 8), eol}};
  }
  std::vector<Line> lines;
  std::string current =
      head +
      (type == kRegBinary ? "hex:" : "hex(" + HexLowercase(type, 1) + "):");
  for (size_t i = 0; i < data.size(); ++i) {
    current += HexLowercase(static_cast<uint8_t>(data[i]), 2);
    // Leaving before the comma keeps the last line free of both comma and backslash, so the next
    // line is not drawn into the value.
    if (i + 1 == data.size()) break;
    current.push_back(',');
    // A byte with its comma takes 3 characters, so a continuation line reaches 2 + 25 * 3 = 77 and
    // breaks after 25 bytes.
    if (current.size() > 76) {
      lines.push_back({current + "\\", eol});
      current = "  ";
    }
  }
  lines.push_back({current, eol});
  return lines;
}

}  // namespace

std::unique_ptr<ExportDocument> ExportDocument::NewEmpty() {
  auto doc = std::make_unique<ExportDocument>();
  doc->preamble = {{std::string(kVersion5Header), "\r\n"}, {"", "\r\n"}};
  return doc;
}

std::unique_ptr<ExportDocument> ExportDocument::Parse(std::string_view bytes) {
  auto doc = std::make_unique<ExportDocument>();
  const std::string text = DecodeTextFile(bytes, &doc->encoding);
  std::vector<Line> lines = SplitLines(text);
  doc->is_export = false;
  // Only the first line that is not blank decides; a header further down does not make the file an
  // export.
  for (const Line& line : lines) {
    const std::string_view t = TrimBlanks(line.text);
    if (t.empty()) continue;
    if (t == kVersion5Header) {
      doc->is_export = true;
      doc->format = Format::kVersion5;
    } else if (t == kRegedit4Header) {
      doc->is_export = true;
      doc->format = Format::kRegedit4;
    }
    break;
  }
  doc->eol = "\r\n";
  // The first line end found becomes the one for added lines; lines already there keep their own.
  for (const Line& line : lines) {
    if (!line.eol.empty()) {
      doc->eol = line.eol;
      break;
    }
  }
  for (Line& line : lines) {
    const std::string_view t = TrimBlanks(line.text);
    if (!t.empty() && t.front() == '[') {
      doc->blocks.emplace_back();
    }
    // Lines before the first "[" go to the preamble. They are moved, not copied, so the loops that
    // read `lines` have to run before this one.
    if (doc->blocks.empty()) {
      doc->preamble.push_back(std::move(line));
    } else {
      doc->blocks.back().lines.push_back(std::move(line));
    }
  }
  // Without blocks, Lookup answers for a file of another kind as for a store without keys.
  if (!doc->is_export) {
    // Kept as it is; it is never written back.
    doc->blocks.clear();
    return doc;
  }
  for (Block& block : doc->blocks) ParseBlock(&block, doc->format);
  return doc;
}

std::string ExportDocument::Serialize() const {
  std::string text;
  auto put = [&text](const std::vector<Line>& lines) {
    for (const Line& line : lines) {
      text.append(line.text);
      text.append(line.eol);
    }
  };
  put(preamble);
  for (const Block& block : blocks) {
    put(block.lead);
    put(block.lines);
  }
  return EncodeTextFile(text, encoding);
}

// Within a block the lead comes before the lines, so going backwards the lines are tried first.
// The pointer holds only until the document's lines or blocks change.
const Line* ExportDocument::LastLine() const {
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    if (!it->lines.empty()) return &it->lines.back();
    if (!it->lead.empty()) return &it->lead.back();
  }
  return preamble.empty() ? nullptr : &preamble.back();
}

// On success *value points into a block's entries, so it must not be used after SetValue or after
// a block is added.
bool ExportDocument::Lookup(const std::string& key,
                            const std::string* folded_name,
                            const ValueEntry** value) const {
  bool exists = key.find('\\') == std::string::npos;  // a root key
  const ValueEntry* found = nullptr;
  for (const Block& block : blocks) {
    if (!block.valid) continue;
    if (block.deletion) {
      if (IsAtOrUnder(key, block.folded)) {
        // A root key still exists after its own "[-key]" block; a key below it is gone until a
        // later block names it again.
        exists = key.find('\\') == std::string::npos;
        found = nullptr;
      }
      continue;
    }
    // A block for a key further down is proof enough: "[HKEY_USERS\A\B]" makes HKEY_USERS\A exist
    // too. Values, though, come only from blocks for exactly this key.
    if (!IsAtOrUnder(block.folded, key)) continue;
    exists = true;
    if (folded_name == nullptr || block.folded != key) continue;
    for (const ValueEntry& v : block.values) {
      // The last entry of the name wins, and one that is a deletion clears what was found before.
      if (v.folded_name == *folded_name) found = v.deletion ? nullptr : &v;
    }
  }
  if (value != nullptr) *value = found;
  return exists;
}

Block* ExportDocument::TargetBlock(const std::string& key, RegKey root,
                                   const std::vector<std::string>& parts) {
  Block* target = nullptr;
  for (Block& block : blocks) {
    if (!block.valid) continue;
    if (block.deletion) {
      // A value put into a block above this deletion would be removed again when the file is read
      // in order, so such a block cannot be the target.
      if (IsAtOrUnder(key, block.folded)) target = nullptr;
    } else if (block.folded == key) {
      target = &block;
    }
  }
  if (target != nullptr) return target;
  return AppendBlock(root, parts);
}

Block* ExportDocument::AppendBlock(RegKey root,
                                   const std::vector<std::string>& parts) {
  Block block;
  // A new block follows the last line directly, with no blank line
  // between: a line put before its "[key]" line would belong to the block
  // above once the file is read again, and outlive the new block's
  // deletion. Only a last line without a line end needs one (and keeps it
  // when another session deletes the block).
  const Line* last = LastLine();
  if (last != nullptr && last->eol.empty()) {
    // The first of the two ends the unfinished last line, the second makes a blank line before the
    // key.
    block.lead = {{"", eol}, {"", eol}};
  }
  std::string head = "[" + std::string(RootNameOf(root));
  // The parts are written with the case the caller gave; only the path that ParseBlock derives is
  // folded.
  for (const std::string& part : parts) head += "\\" + part;
  head += "]";
  block.lines = {{head, eol}, {"", eol}};
  ParseBlock(&block, format);
  // Adding to the vector may move the blocks, so Block pointers obtained earlier must not be used
  // afterwards.
  blocks.push_back(std::move(block));
  return &blocks.back();
}

void ExportDocument::SetValue(Block* block, std::string_view name,
                              uint32_t type, const std::string& stored) {
  std::vector<Line> lines = ValueLines(name, type, stored, format, eol);
  const std::string folded_name = CaseFoldUtf8(name);
  const ValueEntry* existing = nullptr;
  // With duplicates the last one is replaced, since that is the one Lookup reads.
  for (const ValueEntry& v : block->values) {
    if (v.folded_name == folded_name) existing = &v;
  }
  auto& target = block->lines;
  if (existing != nullptr) {
    const auto first = target.begin() + static_cast<long>(existing->first_line);
    // A hex value can span several lines, and all of them have to go; a leftover continuation line
    // would stay in the file as stray text.
    target.erase(first, first + static_cast<long>(existing->line_count));
    target.insert(target.begin() + static_cast<long>(existing->first_line),
                  lines.begin(), lines.end());
  } else {
    // New lines go before the block's trailing blank lines, which keep separating it from the next
    // key. Stopping at 1 keeps them behind the "[key]" line.
    size_t at = target.size();
    while (at > 1 && TrimBlanks(target[at - 1].text).empty()) --at;
    // This happens when the file ends without a line end. The old last line gets one, and the new
    // last line goes without, so the file still ends the same way.
    if (target[at - 1].eol.empty()) {
      target[at - 1].eol = eol;
      lines.back().eol.clear();
    }
    target.insert(target.begin() + static_cast<long>(at), lines.begin(),
                  lines.end());
  }
  // The edit may have shifted the lines, so the entries are rebuilt before anyone uses first_line
  // again.
  ParseBlock(block, format);
}

}  // namespace quarvik::platform::internal
