#include "work_file_check.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <memory>

namespace quarvik::cli {
namespace {

struct ContextDeleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

void IgnoreErrors(void* /*context*/, xmlErrorPtr /*error*/) {}

}  // namespace

std::optional<std::string> XmlProblem(std::string_view document) {
  std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
  if (!context) return "libxml2 cannot make a parser";
  xmlSetStructuredErrorFunc(nullptr, IgnoreErrors);
  std::unique_ptr<xmlDoc, DocumentDeleter> parsed(xmlCtxtReadMemory(
      context.get(), document.data(), static_cast<int>(document.size()),
      "work file", nullptr,
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (parsed && context->wellFormed) return std::nullopt;
  const xmlError* error = xmlCtxtGetLastError(context.get());
  if (error == nullptr || error->message == nullptr) {
    return "line 1: not well-formed";
  }
  std::string message = error->message;
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  return "line " + std::to_string(error->line) + ": " + message;
}

}  // namespace quarvik::cli
