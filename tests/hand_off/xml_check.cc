// SPDX-License-Identifier: MIT
#include "hand_off/xml_check.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>

namespace quarvik::testing {
namespace {

// libxml2 may return null for an empty text, such as an attribute written as "", so null is turned
// into an empty string.
std::string ToString(const xmlChar* text) {
  return text == nullptr ? std::string()
                         : std::string(reinterpret_cast<const char*>(text));
}

// Strings handed out by libxml2 must go back to its own allocator. xmlFree is a function pointer
// variable, so it is wrapped in a type for unique_ptr.
struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

// Names are compared exactly, case included. An absent attribute and an empty one give the same
// result.
std::string XmlElement::Attribute(std::string_view attribute) const {
  for (const auto& [key, value] : attributes) {
    if (key == attribute) return value;
  }
  return {};
}

XmlDocument ParseLatin1Xml(std::string_view bytes) {
  XmlDocument result;
  // The last error outlives the parse that caused it, so an old message could otherwise be
  // reported for this one.
  xmlResetLastError();
  // The encoding given here takes precedence over the one in the document's declaration.
  std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(
      bytes.data(), static_cast<int>(bytes.size()), "work.shl", "ISO-8859-1",
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* error = xmlGetLastError();
    result.error = error != nullptr && error->message != nullptr
                       ? error->message
                       : "unknown parse error";
    return result;
  }
  result.well_formed = true;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return result;
  result.root = ToString(root->name);
  for (const xmlNode* node = root->children; node != nullptr;
       node = node->next) {
    // The line breaks and indents between elements are text nodes of their own and are skipped.
    if (node->type != XML_ELEMENT_NODE) continue;
    XmlElement element;
    element.name = ToString(node->name);
    for (const xmlAttr* attr = node->properties; attr != nullptr;
         attr = attr->next) {
      std::unique_ptr<xmlChar, XmlFree> value(
          xmlNodeListGetString(doc.get(), attr->children, 1));
      element.attributes.emplace_back(ToString(attr->name),
                                      ToString(value.get()));
    }
    // Joins the text of all descendants, with entities resolved.
    std::unique_ptr<xmlChar, XmlFree> text(xmlNodeGetContent(node));
    element.text = ToString(text.get());
    result.children.push_back(std::move(element));
  }
  return result;
}

}  // namespace quarvik::testing
