// SPDX-License-Identifier: MIT
// The Kalvex command document: how lines are built and how a document reaches
// the work file.
//
// A writer builds its lines in UTF-8 and hands them to DocumentWriter one by
// one; they reach the file as they are written (ISO-8859-1, CR LF), or in
// blocks where the writer gathers them (GatherLines). The document goes to a
// temporary file in the Work folder and replaces the work file only when
// Finish() succeeds, so the work file only ever holds a complete document.
//
// Errors: a failing file operation raises platform::RuntimeError; nothing of
// the document is then left in the Work folder.
#ifndef QUARVIK_HAND_OFF_COMMAND_DOCUMENT_H_
#define QUARVIK_HAND_OFF_COMMAND_DOCUMENT_H_

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "hand_off/install.h"
#include "platform/env.h"
#include "platform/value.h"

namespace quarvik::hand_off {

inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>";
inline constexpr std::string_view kRootOpen = "<Kalvex>";
inline constexpr std::string_view kRootClose = "</Kalvex>";

// Replaces every occurrence of `search` (never empty) in `text`, scanning on
// after each inserted replacement, so inserted text is never searched again.
void ReplaceAll(std::string& text, std::string_view search,
                std::string_view replacement);

// Replaces æ ø å Æ Ø Å by "&#230;" "&#248;" "&#229;" "&#198;" "&#216;"
// "&#197;" in place and returns the result.
std::string EncodeDanishLetters(std::string& text);

// XML escaping. Attribute values: & < " as entity references, tab, LF and
// CR as "&#9;" "&#10;" "&#13;". Element text: & < as entity references, LF
// and CR as "&#10;" "&#13;", and the ">" of "]]>" as "&gt;". So every value
// reads back as it was, and each element keeps to its one line.
std::string EscapeAttribute(std::string_view value);
std::string EscapeElementText(std::string_view value);
// An SQL string literal: `quote`, the value with each `quote` doubled,
// `quote`.
std::string SqlLiteral(std::string_view value, char quote);

// Decimal text of a whole number: minus sign when negative, no grouping.
std::string IntegerText(int64_t value);
// A coordinate: the general number format, then every comma becomes a point.
std::string CoordinateText(double value,
                           const platform::RegionalSettings& regional);

// One attribute of an empty element. `value` is placed as given (escape it
// first); `equals` is the text between name and quoted value.
struct Attribute {
  std::string_view name;
  std::string_view value;
  std::string_view equals = "=";
};

// " <name a=\"v\" b=\"v\"/>": one blank, the element, each attribute as
// blank, name, equals, the value in double quotes.
std::string EmptyElement(std::string_view name,
                         std::initializer_list<Attribute> attributes);
// " <SQL>statement</SQL>" with the statement escaped as element text.
std::string StatementElement(std::string_view statement);

// A piece of a line already in the bytes the document carries
// (DocumentWriter::EncodeText), for text that recurs in many lines.
class EncodedText {
 public:
  std::string_view bytes() const { return bytes_; }

 private:
  friend class DocumentWriter;
  std::string bytes_;
  bool bad_ = false;  // holds a character XML cannot carry
};

class DocumentWriter {
 public:
  // Opens a new temporary file in the folder of the work file and writes the
  // declaration and the root opening tag. Raises on failure (a missing Work
  // folder, or a location not yet found: 76), leaving nothing behind.
  DocumentWriter(platform::Env& env, const InstallLocation& location);
  // Removes the temporary file unless Finish() succeeded.
  ~DocumentWriter();
  DocumentWriter(const DocumentWriter&) = delete;
  DocumentWriter& operator=(const DocumentWriter&) = delete;

  // Writes one line (UTF-8, without its end) as ISO-8859-1 followed by CR LF;
  // a character ISO-8859-1 cannot hold becomes a character reference. A
  // character XML cannot carry at all (a control character other than tab,
  // CR and LF; U+FFFE, U+FFFF) raises 5. A failed line removes the
  // temporary file and raises; every later call raises 52.
  void WriteLine(std::string_view line);

  // A line built in place, piece by piece, straight into the writer's
  // output: BeginLine, any number of AppendText and AppendAttributeValue,
  // EndLine. The bytes are exactly those WriteLine gives for the whole line
  // (with `danish_letters`, for EncodeDanishLetters of it), and a character
  // XML cannot carry fails at EndLine as it fails WriteLine. A line begun
  // and not ended is dropped by the next BeginLine or WriteLine.
  void BeginLine(bool danish_letters);
  // Text placed as it is.
  void AppendText(std::string_view utf8);
  // A value placed as EscapeAttribute places it.
  void AppendAttributeValue(std::string_view utf8);
  void EndLine();
  // `utf8` encoded once as AppendText (with `attribute`, as
  // AppendAttributeValue) encodes it in a line begun with `danish_letters`;
  // AppendEncoded then places it without a second pass.
  static EncodedText EncodeText(std::string_view utf8, bool danish_letters,
                                bool attribute = false);
  void AppendEncoded(const EncodedText& text);
  // From GatherLines to HandOverLines, ended lines gather in the writer and
  // reach the file in blocks of some tens of kilobytes, so that many short
  // lines cost the file one call a block; a failing write then raises at the
  // end of the line that fills a block, or at HandOverLines. The bytes
  // written are the same.
  void GatherLines();
  void HandOverLines();
  // Writes the root closing tag, closes the file and renames it over the
  // work file. On failure the temporary file is removed and the previous work
  // file is left as it was.
  void Finish();

 private:
  // Closes and removes the temporary file, ignoring errors.
  void Discard();
  // Raises 52 once the document has failed.
  void RequireOpen() const;
  // Appends `utf8` encoded for the file; `attribute` escapes it as an
  // attribute value.
  void Encode(std::string_view utf8, bool attribute);
  // Hands the ended lines in buffer_ to the file.
  void HandOver();

  platform::Env& env_;
  std::string work_file_path_;
  std::string temp_path_;
  std::unique_ptr<platform::WritableFile> file_;
  bool finished_ = false;
  // The encoded bytes of the lines gathered, then of the line being built;
  // its capacity is kept from line to line.
  std::string buffer_;
  size_t line_start_ = 0;  // where the line being built begins in buffer_
  bool gathering_ = false;
  bool line_danish_ = false;
  bool line_bad_ = false;
};

}  // namespace quarvik::hand_off

#endif  // QUARVIK_HAND_OFF_COMMAND_DOCUMENT_H_
