// SPDX-License-Identifier: MIT
// Text encodings at the system's edges. Text inside the system is UTF-8.
#ifndef QUARVIK_PLATFORM_TEXT_H_
#define QUARVIK_PLATFORM_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvik::platform {

// UTF-8 to ISO-8859-1, one byte per character; a character outside
// ISO-8859-1 becomes a decimal character reference ("&#8364;"). A byte
// sequence that is not valid UTF-8 is taken byte for byte as ISO-8859-1.
std::string Utf8ToLatin1(std::string_view utf8);

// Windows-1252 bytes to UTF-8. The five bytes the code page leaves undefined
// map to the C1 control characters of the same value.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252; a character the code page cannot hold becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// Upper-cases UTF-8 text with the Windows-1252 code page's case mapping:
// a-z, the accented letters à..þ (not ÷), and š, œ, ž, ÿ (to Š, Œ, Ž, Ÿ);
// every other character, and any byte that is not UTF-8, is left as it is.
std::string UpperCaseCp1252(std::string_view utf8);

// UTF-16LE bytes (no byte-order mark) to UTF-8; an unpaired surrogate becomes
// U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);
// UTF-8 to UTF-16LE bytes (no byte-order mark); a byte sequence that is not
// valid UTF-8 becomes U+FFFD.
std::string Utf8ToUtf16Le(std::string_view utf8);

// How the bytes of a text file (a settings store, a profile file) are
// encoded: UTF-16LE after its byte-order mark, UTF-8 after its byte-order
// mark, UTF-8 without one, or else Windows-1252.
enum class TextFileEncoding { kUtf16Le, kUtf8Bom, kUtf8, kCp1252 };

// The bytes of a text file as UTF-8; sets *encoding (when given) to how they
// were encoded.
std::string DecodeTextFile(std::string_view bytes,
                           TextFileEncoding* encoding = nullptr);
// UTF-8 text as the bytes of a file in `encoding`, byte-order mark included.
std::string EncodeTextFile(std::string_view utf8, TextFileEncoding encoding);

// True when every byte sequence of `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// `text` without the blanks (space, tab, CR, LF, VT, FF) around it.
std::string_view TrimBlanks(std::string_view text);

// Unicode simple case folding of UTF-8 text, for names matched without regard
// to case (registry keys and values, profile sections and keys). Invalid
// UTF-8 bytes are kept as they are.
std::string CaseFoldUtf8(std::string_view utf8);

// Whether two names are the same without regard to letter case, by Unicode
// full case folding ("Straße" is "STRASSE", "BORINGSNR_ÆØÅ" is
// "boringsnr_æøå"): the one rule for the names users and hosts give (field,
// class and extension names, keys of their own). Windows folds each
// character alone (its system mapping). Bytes that are not UTF-8 compare as
// they are, A-Z folded to a-z.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
// Whether `text` begins with `prefix`, compared as SameTextIgnoringCase does.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// What stands for a password wherever text that may hold one is shown.
inline constexpr std::string_view kHiddenPassword = "***";

// `text` as it may be shown: every password replaced by kHiddenPassword. One
// rule for connection strings ("PG:dbname=gis password='s e'"), service
// definitions ("password=secret" lines), URIs ("postgresql://user:secret@db",
// "...?sslmode=require&password=secret") and any text quoting them: the value
// of a `password` key (any case, at the start of a word, before optional
// blanks and "="), quoted or up to the next blank (in a URI's query also "&"
// or "#"), and the secret of a URI's user information.
std::string MaskPasswords(std::string_view text);

// Input echoed in a message: in double quotes, cut after its first
// kQuotedInputLimit characters, then "..." and its full length in bytes.
inline constexpr size_t kQuotedInputLimit = 300;
std::string QuotedInput(std::string_view text);
// Input echoed in a message without quotes (a path, an option's value): as it
// is up to kQuotedInputLimit characters, else its first kQuotedInputLimit
// characters, then "..." and its full length in bytes.
std::string CutInput(std::string_view text);
// `text` (a message of a library or of GDAL) with each whole occurrence of
// `input` cut as CutInput cuts it, when `input` is longer than the limit.
std::string CutEchoesOf(std::string_view text, std::string_view input);
// A line about to be shown with each run of more than kQuotedInputLimit
// characters without a blank cut as CutInput cuts: what catches input that
// reaches a line through a text the program did not build (a library's or
// GDAL's message naming a path). Lines without such runs stay as they are.
std::string CutLongRuns(std::string_view line);

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_TEXT_H_
