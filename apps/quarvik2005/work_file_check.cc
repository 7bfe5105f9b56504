// SPDX-License-Identifier: MIT
#include "work_file_check.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <memory>

namespace quarvik::cli {
namespace {

// Parses a document held in memory with libxml2 and turns the first error it reports into one line
// of text. XmlProblem owns the parser context and the tree through the two deleters, while
// KeepFirstError, called back during the parse, fills a FirstError that lives on XmlProblem's
// stack.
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
  if (first->seen || error == nullptr || error->level < XML_ERR_ERROR) return;
  first->seen = true;
  first->line = error->line;
  first->message = error->message != nullptr ? error->message : "";
  while (!first->message.empty() &&
         (first->message.back() == '\n' || first->message.back() == ' ')) {
    first->message.pop_back();
  }
}

}  // namespace

std::optional<std::string> XmlProblem(std::string_view document) {
  std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
  if (!context) return "libxml2 cannot make a parser";
  FirstError first;
  xmlSetStructuredErrorFunc(&first, KeepFirstError);
  std::unique_ptr<xmlDoc, DocumentDeleter> parsed(xmlCtxtReadMemory(
      context.get(), document.data(), static_cast<int>(document.size()),
      "work file", nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING));
  // The handler holds the address of the local `first`; left installed, a later libxml2 error
  // would be written through a dangling pointer.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  // `seen` also turns down errors that leave wellFormed set, such as an undeclared namespace
  // prefix.
  if (parsed && context->wellFormed && !first.seen) return std::nullopt;
  if (!first.seen) return "line 1: not well-formed";
  return "line " + std::to_string(first.line) + ": " + first.message;
}

}  // namespace quarvik::cli
