// SPDX-License-Identifier: MIT
#include "receiver/document_summary.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <memory>

namespace quarvik::receiver {
namespace {

// Streams an XML file through libxml2's reader and gathers the attributes, text and name counts of
// the elements directly under the root. SummarizeDocument holds one such element at a time and
// files it when it ends; anything nested deeper adds only its character data. The reader's error
// callback writes into the same summary. When the stream breaks off or has reported an error, the
// file is parsed again as a whole for a more exact message.
struct ReaderDeleter {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};
using ReaderPtr = std::unique_ptr<xmlTextReader, ReaderDeleter>;

std::string Text(const xmlChar* text) {
  return text == nullptr ? std::string()
                         : std::string(reinterpret_cast<const char*>(text));
}

// Keeps the first error the parser reports, with its line.
void KeepFirstError(void* user_data, xmlErrorPtr error) {
  auto* summary = static_cast<DocumentSummary*>(user_data);
  if (error == nullptr || error->level == XML_ERR_WARNING) return;
  // The text doubles as the "already seen" mark: it begins with "line ", so it is non-empty even
  // when libxml2 gives no message.
  if (!summary->error.empty()) return;
  std::string message = Text(reinterpret_cast<const xmlChar*>(error->message));
  while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
    message.pop_back();
  summary->error = "line " + std::to_string(error->line) + ": " + message;
}

void Count(DocumentSummary& summary, const std::string& name) {
  // A linear search keeps the names in order of first appearance; its cost grows with the number
  // of distinct names, not of elements.
  auto it =
      std::find_if(summary.counts.begin(), summary.counts.end(),
                   [&](const auto& entry) { return entry.first == name; });
  if (it == summary.counts.end()) {
    summary.counts.emplace_back(name, 1);
  } else {
    ++it->second;
  }
}

// The streaming reader's words for a torn document can mislead ("Extra
// content at the end"); the whole-document parser names the first real
// fault. Used only for a document already found faulty.
void KeepFirstParserError(void* context, xmlErrorPtr error) {
  // libxml2 passes this handler the parser context, so the string to fill travels in the context's
  // _private field.
  auto* message = static_cast<std::string*>(
      static_cast<xmlParserCtxtPtr>(context)->_private);
  if (error == nullptr || error->level == XML_ERR_WARNING) return;
  if (!message->empty() || error->message == nullptr) return;
  std::string text = error->message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  *message = "line " + std::to_string(error->line) + ": " + text;
}

std::string WholeDocumentError(const std::filesystem::path& path) {
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(
      xmlNewParserCtxt(), &xmlFreeParserCtxt);
  if (!context) return {};
  std::string message;
  context->_private = &message;
  context->sax->serror = KeepFirstParserError;
  // The tree is built only for the errors met on the way and freed at once; xmlFreeDoc accepts the
  // null of a failed parse.
  xmlFreeDoc(xmlCtxtReadFile(
      context.get(), path.c_str(), "ISO-8859-1",
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  return message;
}

}  // namespace

std::optional<std::string> ElementInfo::Attribute(
    std::string_view attribute) const {
  for (const auto& [key, value] : attributes) {
    // An attribute that is present but empty gives "", which callers can tell from nullopt.
    if (key == attribute) return value;
  }
  return std::nullopt;
}

DocumentSummary SummarizeDocument(const std::filesystem::path& path,
                                  std::size_t max_shown) {
  DocumentSummary summary;
  ReaderPtr reader(
      xmlReaderForFile(path.c_str(), "ISO-8859-1", XML_PARSE_NONET));
  if (!reader) {
    summary.error = "cannot be opened";
    return summary;
  }
  xmlTextReaderSetStructuredErrorHandler(reader.get(), KeepFirstError,
                                         &summary);

  // The element under the root being read, kept until its end is seen.
  std::optional<ElementInfo> current;
  auto finish = [&] {
    if (!current) return;
    // The form is kept apart from the limit: with max_shown 2 and the elements A, B, Form, `shown`
    // holds A and B while `form` still holds the third. A later Form replaces an earlier one.
    if (current->name == "Form") summary.form = *current;
    if (summary.shown.size() < max_shown) summary.shown.push_back(*current);
    current.reset();
  };

  int status;
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    const int type = xmlTextReaderNodeType(reader.get());
    const int depth = xmlTextReaderDepth(reader.get());
    if (type == XML_READER_TYPE_ELEMENT && depth == 0) {
      summary.root = Text(xmlTextReaderConstName(reader.get()));
    } else if (type == XML_READER_TYPE_ELEMENT && depth == 1) {
      ElementInfo element;
      element.name = Text(xmlTextReaderConstName(reader.get()));
      // Asked before the attributes are walked: once the reader stands on an attribute, it no
      // longer answers for the element.
      const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
      while (xmlTextReaderMoveToNextAttribute(reader.get()) == 1) {
        element.attributes.emplace_back(
            Text(xmlTextReaderConstName(reader.get())),
            Text(xmlTextReaderConstValue(reader.get())));
      }
      ++summary.element_count;
      Count(summary, element.name);
      current = std::move(element);
      // An element written as <DB/> produces no end-element event, so it is finished here.
      if (empty) finish();
    } else if (depth >= 2 && current &&
               (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)) {
      // Appended, because CDATA sections, comments or nested elements can split the text into
      // several nodes.
      current->text += Text(xmlTextReaderConstValue(reader.get()));
    } else if (type == XML_READER_TYPE_END_ELEMENT && depth == 1) {
      finish();
    }
  }
  // The reader returns 0 at the end of the document and -1 on failure; an error reported on the
  // way rules out well_formed even when the end was reached.
  if (status == 0 && summary.error.empty()) {
    summary.well_formed = true;
  } else {
    reader.reset();
    // If the second parse has nothing to report, the streaming reader's message stands.
    std::string precise = WholeDocumentError(path);
    if (!precise.empty()) summary.error = std::move(precise);
    if (summary.error.empty()) summary.error = "cannot be read as XML";
  }
  return summary;
}

}  // namespace quarvik::receiver
