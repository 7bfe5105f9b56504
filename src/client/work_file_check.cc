// SPDX-License-Identifier: MIT
#include "client/work_file_check.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "hand_off/write_sequence.h"
#include "platform/posix/posix_env.h"

namespace quarvik::client {
namespace {

// The context and the document need separate deleters: xmlCtxtReadMemory hands the document to its
// caller, and freeing the context does not free it.
struct ContextDeleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// Keeps the first error libxml2 reports: the later ones follow from it.
struct FirstError {
  bool seen = false;
  int line = 0;
  std::string message;
};

void KeepFirstError(void* context, xmlErrorPtr error) {
  auto* first = static_cast<FirstError*>(context);
  // Warnings are below XML_ERR_ERROR and are passed over, so they cannot take the place of the
  // first real error.
  if (first->seen || error == nullptr || error->level < XML_ERR_ERROR) return;
  first->seen = true;
  first->line = error->line;
  first->message = error->message != nullptr ? error->message : "";
  // libxml2 ends its messages with a line break, which would split the one-line text XmlProblem
  // builds.
  while (!first->message.empty() &&
         (first->message.back() == '\n' || first->message.back() == ' ')) {
    first->message.pop_back();
  }
}

// libxml2's error handler is the thread's: the one a host (QGIS) set is put
// back after the parse.
class ErrorHandlerScope {
 public:
  // The old handler and its context are read in the initialisers, which run before the body
  // replaces them.
  explicit ErrorHandlerScope(FirstError* first)
      : handler_(xmlStructuredError), context_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(first, KeepFirstError);
  }
  ~ErrorHandlerScope() { xmlSetStructuredErrorFunc(context_, handler_); }
  ErrorHandlerScope(const ErrorHandlerScope&) = delete;
  ErrorHandlerScope& operator=(const ErrorHandlerScope&) = delete;

 private:
  xmlStructuredErrorFunc handler_;
  void* context_;
};

}  // namespace

std::optional<std::string> XmlProblem(std::string_view document) {
  std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
  if (!context) return "libxml2 cannot make a parser";
  FirstError first;
  std::unique_ptr<xmlDoc, DocumentDeleter> parsed;
  {
    // The inner block ends this scope right after the parse, so libxml2 does not keep a pointer to
    // `first` once the function has returned.
    ErrorHandlerScope scope(&first);
    parsed.reset(xmlCtxtReadMemory(
        context.get(), document.data(), static_cast<int>(document.size()),
        "work file", nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING));
  }
  // All three are needed. A namespace error, such as an undeclared prefix, leaves wellFormed set
  // but is still reported to the handler, and so counts as a problem.
  if (parsed && context->wellFormed && !first.seen) return std::nullopt;
  if (!first.seen) return "line 1: not well-formed";
  return "line " + std::to_string(first.line) + ": " + first.message;
}

std::optional<platform::Diagnostic> HandOffDiagnostic(
    std::string_view argument, std::string_view work_file) {
  if (argument != hand_off::kHotlinkArgument || work_file.empty()) {
    return std::nullopt;
  }
  std::ifstream in(platform::ResolveNativePath(work_file), std::ios::binary);
  // The iterators read the stream's buffer directly and leave its state alone, so the test below
  // really tells whether the file opened. An empty file passes it and is then reported, because no
  // document can be parsed from it.
  const std::string bytes{std::istreambuf_iterator<char>(in),
                          std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return std::nullopt;
  const std::optional<std::string> problem = XmlProblem(bytes);
  if (!problem) return std::nullopt;
  platform::Diagnostic d;
  d.finding = platform::Finding::kWorkFileNotWellFormed;
  d.text = *problem;
  return d;
}

}  // namespace quarvik::client
