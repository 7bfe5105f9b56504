// SPDX-License-Identifier: MIT
#include "hand_off/command_document.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/utf8.h"

namespace quarvik::hand_off {
namespace {

constexpr std::string_view kErrorSource = "Quarvik2005ArcGIS";
constexpr std::string_view kLineEnd = "\r\n";
// Gathered lines reach the file once they fill this many bytes.
constexpr size_t kGatheredBlock = 64 * 1024;

// The six Danish letters (UTF-8) and their character references, in the
// order they are replaced.
constexpr std::pair<std::string_view, std::string_view> kDanishLetters[] = {
    {"\xC3\xA6", "&#230;"},  // æ
    {"\xC3\xB8", "&#248;"},  // ø
    {"\xC3\xA5", "&#229;"},  // å
    {"\xC3\x86", "&#198;"},  // Æ
    {"\xC3\x98", "&#216;"},  // Ø
    {"\xC3\x85", "&#197;"},  // Å
};

// Where a value stands in the XML, and so what its escaping replaces.
enum class Place { kAttribute, kElementText };

// The escape of one character of a value, or "" when it is written as it is.
// Both places replace & and <; an attribute value also the double quote.
// Tab, line feed and carriage return are written as character references
// where XML would otherwise change them (an attribute value turns all three
// into blanks, element text turns CR LF into LF) and where a raw line break
// would break the document's one line per element.
std::string_view EscapeOf(char c, Place place) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '"':
      return place == Place::kAttribute ? "&quot;" : "";
    case '\t':
      return place == Place::kAttribute ? "&#9;" : "";
    case '\n':
      return "&#10;";
    case '\r':
      return "&#13;";
    default:
      return "";
  }
}

std::string Escape(std::string_view value, Place place) {
  std::string escaped;
  escaped.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // "]]>" cannot stand in element text: its ">" is written as "&gt;".
    if (c == '>' && place == Place::kElementText && i >= 2 &&
        value[i - 1] == ']' && value[i - 2] == ']') {
      escaped += "&gt;";
      continue;
    }
    const std::string_view escape = EscapeOf(c, place);
    if (escape.empty()) {
      escaped += c;
    } else {
      escaped += escape;
    }
  }
  return escaped;
}

// Bytes that take more than a copy on their way to the file: the control
// characters, the three characters an attribute value escapes, and every
// byte of a character beyond ASCII.
constexpr std::array<bool, 256> kSpecialBytes = [] {
  std::array<bool, 256> special{};
  for (int b = 0; b < 0x20; ++b) special[b] = true;
  special['&'] = special['<'] = special['"'] = true;
  for (int b = 0x80; b < 0x100; ++b) special[b] = true;
  return special;
}();

void AppendCharacterReference(int32_t c, std::string& out) {
  char digits[16];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, static_cast<uint32_t>(c))
          .ptr;
  out += "&#";
  out.append(digits, end);
  out += ';';
}

// One pass over the text: the escapes of an attribute value, the Danish
// letters' references, ISO-8859-1 with character references beyond it, and
// the test for characters XML cannot carry. A byte sequence that is not
// UTF-8 is copied byte for byte.
void EncodeInto(std::string& out, std::string_view text, bool attribute,
                bool danish, bool& bad) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  int64_t copied = 0;
  int64_t i = 0;
  while (i < length) {
    const uint8_t byte = bytes[i];
    if (!kSpecialBytes[byte]) {
      ++i;
      continue;
    }
    out.append(text.data() + copied, static_cast<size_t>(i - copied));
    if (byte < 0x80) {
      ++i;
      const std::string_view escape =
          attribute ? EscapeOf(static_cast<char>(byte), Place::kAttribute)
                    : std::string_view();
      if (!escape.empty()) {
        out += escape;
      } else {
        // Morvane could not read a document carrying such a character.
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
          bad = true;
        }
        out += static_cast<char>(byte);
      }
    } else {
      const int64_t start = i;
      size_t at = static_cast<size_t>(i);
      const int32_t c = platform::NextCodePoint(text, &at);
      i = static_cast<decltype(i)>(at);
      if (c < 0) {
        out.append(text.data() + start, static_cast<size_t>(i - start));
      } else if (danish && (c == 0xE6 || c == 0xF8 || c == 0xE5 || c == 0xC6 ||
                            c == 0xD8 || c == 0xC5)) {
        AppendCharacterReference(c, out);  // "&#230;" for æ, ...
      } else if (c <= 0xFF) {
        out += static_cast<char>(c);
      } else {
        if (c == 0xFFFE || c == 0xFFFF) bad = true;
        AppendCharacterReference(c, out);
      }
    }
    copied = i;
  }
  out.append(text.data() + copied, static_cast<size_t>(length - copied));
}

// The folder that holds the work file: everything before its last backslash.
std::string WorkFolder(const std::string& work_file_path) {
  const std::size_t slash = work_file_path.rfind('\\');
  if (slash == std::string::npos || slash == 0) {
    throw platform::RuntimeError::FromCatalogue(platform::kPathNotFound,
                                                std::string(kErrorSource));
  }
  return work_file_path.substr(0, slash);
}

}  // namespace

void ReplaceAll(std::string& text, std::string_view search,
                std::string_view replacement) {
  if (search.empty()) return;
  std::size_t position = 0;
  while ((position = text.find(search, position)) != std::string::npos) {
    text.replace(position, search.size(), replacement);
    position += replacement.size();
  }
}

std::string EncodeDanishLetters(std::string& text) {
  for (const auto& [letter, reference] : kDanishLetters) {
    ReplaceAll(text, letter, reference);
  }
  return text;
}

std::string EscapeAttribute(std::string_view value) {
  return Escape(value, Place::kAttribute);
}

std::string EscapeElementText(std::string_view value) {
  return Escape(value, Place::kElementText);
}

std::string SqlLiteral(std::string_view value, char quote) {
  std::string literal(1, quote);
  for (char c : value) {
    literal += c;
    if (c == quote) literal += c;
  }
  literal += quote;
  return literal;
}

std::string IntegerText(int64_t value) { return std::to_string(value); }

std::string CoordinateText(double value,
                           const platform::RegionalSettings& regional) {
  std::string text = platform::GeneralNumberText(value, regional);
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text;
}

std::string EmptyElement(std::string_view name,
                         std::initializer_list<Attribute> attributes) {
  std::string line = " <";
  line += name;
  for (const Attribute& attribute : attributes) {
    line += ' ';
    line += attribute.name;
    line += attribute.equals;
    line += '"';
    line += attribute.value;
    line += '"';
  }
  line += "/>";
  return line;
}

std::string StatementElement(std::string_view statement) {
  std::string line = " <SQL>";
  line += EscapeElementText(statement);
  line += "</SQL>";
  return line;
}

DocumentWriter::DocumentWriter(platform::Env& env,
                               const InstallLocation& location)
    : env_(env), work_file_path_(location.work_file_path) {
  const std::string folder = WorkFolder(work_file_path_);
  // What a writer killed mid-document left behind goes first: files under a
  // temporary name that hold nothing or the beginning of a document.
  const std::string written_start =
      std::string(kXmlDeclaration) + std::string(kLineEnd) +
      std::string(kRootOpen) + std::string(kLineEnd);
  env_.RemoveLeftoverTemporaryFiles(folder, written_start);
  file_ = env_.NewTemporaryFile(folder, &temp_path_);
  try {
    WriteLine(kXmlDeclaration);
    WriteLine(kRootOpen);
  } catch (...) {
    Discard();
    throw;
  }
}

DocumentWriter::~DocumentWriter() {
  if (!finished_) Discard();
}

void DocumentWriter::WriteLine(std::string_view line) {
  BeginLine(/*danish_letters=*/false);
  AppendText(line);
  EndLine();
}

void DocumentWriter::RequireOpen() const {
  if (!file_) {
    throw platform::RuntimeError::FromCatalogue(platform::kBadFileName,
                                                std::string(kErrorSource));
  }
}

void DocumentWriter::BeginLine(bool danish_letters) {
  RequireOpen();
  buffer_.resize(line_start_);
  line_danish_ = danish_letters;
  line_bad_ = false;
}

void DocumentWriter::AppendText(std::string_view utf8) {
  Encode(utf8, /*attribute=*/false);
}

void DocumentWriter::AppendAttributeValue(std::string_view utf8) {
  Encode(utf8, /*attribute=*/true);
}

void DocumentWriter::Encode(std::string_view text, bool attribute) {
  EncodeInto(buffer_, text, attribute, line_danish_, line_bad_);
}

EncodedText DocumentWriter::EncodeText(std::string_view utf8,
                                       bool danish_letters, bool attribute) {
  EncodedText encoded;
  EncodeInto(encoded.bytes_, utf8, attribute, danish_letters, encoded.bad_);
  return encoded;
}

void DocumentWriter::AppendEncoded(const EncodedText& text) {
  buffer_ += text.bytes_;
  line_bad_ = line_bad_ || text.bad_;
}

void DocumentWriter::EndLine() {
  RequireOpen();
  try {
    if (line_bad_) {
      buffer_.resize(line_start_);
      throw platform::RuntimeError::FromCatalogue(
          platform::kInvalidProcedureCall, std::string(kErrorSource));
    }
    buffer_ += kLineEnd;
    line_start_ = buffer_.size();
    if (!gathering_ || buffer_.size() >= kGatheredBlock) HandOver();
  } catch (...) {
    // A document with a failed line is never completed.
    Discard();
    throw;
  }
}

void DocumentWriter::GatherLines() {
  RequireOpen();
  gathering_ = true;
}

void DocumentWriter::HandOverLines() {
  RequireOpen();
  gathering_ = false;
  buffer_.resize(line_start_);
  try {
    HandOver();
  } catch (...) {
    Discard();
    throw;
  }
}

void DocumentWriter::HandOver() {
  const std::string_view lines(buffer_.data(), line_start_);
  line_start_ = 0;
  if (!lines.empty()) file_->Append(lines);
  buffer_.clear();
}

void DocumentWriter::Finish() {
  try {
    gathering_ = false;
    WriteLine(kRootClose);
    file_->Close();
    env_.RenameFile(temp_path_, work_file_path_);
    finished_ = true;
    // Held until renamed, so no other writer takes it for a leftover.
    file_.reset();
  } catch (...) {
    Discard();
    throw;
  }
}

void DocumentWriter::Discard() {
  // Dropping the file closes it and ignores errors.
  file_.reset();
  buffer_.clear();
  line_start_ = 0;
  gathering_ = false;
  if (temp_path_.empty()) return;
  try {
    env_.DeleteFile(temp_path_);
  } catch (const std::exception&) {
    // The temporary file is hidden and never read; a leftover harms nothing.
  }
  temp_path_.clear();
}

}  // namespace quarvik::hand_off
