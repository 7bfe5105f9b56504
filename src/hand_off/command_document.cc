#include "hand_off/command_document.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/text.h"

namespace quarvik::hand_off {
namespace {

constexpr std::string_view kErrorSource = "Quarvik2005ArcGIS";
constexpr std::string_view kLineEnd = "\r\n";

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

std::string Escape(std::string_view value, bool escape_quote) {
  std::string escaped;
  escaped.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '"':
        escaped += escape_quote ? std::string_view("&quot;") : "\"";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// True when `line` (UTF-8) holds a character that XML 1.0 cannot carry, not
// even as a character reference: a control character other than tab, line
// feed and carriage return, or U+FFFE / U+FFFF.
bool HoldsNonXmlCharacter(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      return true;
    }
    const std::string_view three = line.substr(i, 3);
    if (three == "\xEF\xBF\xBE" || three == "\xEF\xBF\xBF") return true;
  }
  return false;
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
  return Escape(value, /*escape_quote=*/true);
}

std::string EscapeElementText(std::string_view value) {
  return Escape(value, /*escape_quote=*/false);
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
  file_ = env_.NewTemporaryFile(WorkFolder(work_file_path_), &temp_path_);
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
  if (!file_) {
    throw platform::RuntimeError::FromCatalogue(platform::kBadFileName,
                                                std::string(kErrorSource));
  }
  try {
    // Morvane could not read a document carrying such a character.
    if (HoldsNonXmlCharacter(line)) {
      throw platform::RuntimeError::FromCatalogue(
          platform::kInvalidProcedureCall, std::string(kErrorSource));
    }
    std::string bytes = platform::Utf8ToLatin1(line);
    bytes += kLineEnd;
    file_->Append(bytes);
  } catch (...) {
    // A document with a failed line is never completed.
    Discard();
    throw;
  }
}

void DocumentWriter::Finish() {
  try {
    WriteLine(kRootClose);
    file_->Close();
    file_.reset();
    env_.RenameFile(temp_path_, work_file_path_);
    finished_ = true;
  } catch (...) {
    Discard();
    throw;
  }
}

void DocumentWriter::Discard() {
  // Dropping the file closes it and ignores errors.
  file_.reset();
  if (temp_path_.empty()) return;
  try {
    env_.DeleteFile(temp_path_);
  } catch (const std::exception&) {
    // The temporary file is hidden and never read; a leftover harms nothing.
  }
  temp_path_.clear();
}

}  // namespace quarvik::hand_off
