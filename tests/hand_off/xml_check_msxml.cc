// SPDX-License-Identifier: MIT
// The XML checks on Windows, where libxml2 is not built: the system's
// MSXML 6 parser, fed the bytes as ISO-8859-1, with external entities and
// DTDs left unresolved.
#include <objbase.h>
#include <oleauto.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
//
#include <msxml2.h>

#include <string>

#include "hand_off/xml_check.h"
#include "platform/win32/wide_text.h"

namespace quarvik::testing {
namespace {

// MinGW's headers and libraries lack MSXML 6's class identifier.
const CLSID kClsidDomDocument60 = {
    0x88d96a05,
    0xf192,
    0x11d4,
    {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};

// Owns one COM reference and gives it up on destruction. Copying is disabled because two owners of
// one reference would release it twice.
template <class T>
class Ref {
 public:
  Ref() = default;
  ~Ref() {
    if (p_ != nullptr) p_->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  // For calls that return an interface with a reference already added. A pointer held before would
  // be overwritten without a release, so it is meant for an empty Ref.
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Owns a BSTR, which has to be freed by SysFreeString and not by delete. That function accepts
// null, so an unfilled Bstr needs no check.
class Bstr {
 public:
  Bstr() = default;
  // The length is passed along, so a zero character within the text does not end the copy.
  explicit Bstr(const std::wstring& text)
      : b_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { ::SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR* out() { return &b_; }
  BSTR get() const { return b_; }
  std::string Utf8() const {
    return b_ == nullptr ? std::string()
                         : platform::win32::WideToUtf8(
                               std::wstring_view(b_, ::SysStringLen(b_)));
  }

 private:
  BSTR b_ = nullptr;
};

// Each successful CoInitializeEx needs its own CoUninitialize, also when COM was already running
// on the thread. A failed call, for example because the thread uses another threading model, must
// not be balanced.
class ComScope {
 public:
  ComScope()
      : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (ok_) ::CoUninitialize();
  }

 private:
  bool ok_;
};

}  // namespace

// The same exact comparison as in the libxml2 build, so tests see an empty string for an absent
// attribute on both platforms.
std::string XmlElement::Attribute(std::string_view attribute) const {
  for (const auto& [key, value] : attributes) {
    if (key == attribute) return value;
  }
  return {};
}

XmlDocument ParseLatin1Xml(std::string_view bytes) {
  XmlDocument result;
  // Declared before every interface pointer and so destroyed last: the pointers must be released
  // while COM is still running on this thread.
  ComScope com;
  Ref<IXMLDOMDocument> doc;
  if (FAILED(::CoCreateInstance(kClsidDomDocument60, nullptr,
                                CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(doc.out())))) {
    result.error = "MSXML 6 is not available";
    return result;
  }
  // The result is read right after the load call, so parsing may not go on in the background.
  doc->put_async(VARIANT_FALSE);
  doc->put_validateOnParse(VARIANT_FALSE);
  doc->put_resolveExternals(VARIANT_FALSE);
  // Every character of a text counts, blanks too.
  doc->put_preserveWhiteSpace(VARIANT_TRUE);
  // Each byte is the ISO-8859-1 character of the same number.
  std::wstring text;
  text.reserve(bytes.size());
  // The cast prevents sign extension. Where char is signed, the byte E5 is -27 and would become
  // the wide character FFE5 and not 00E5.
  for (const char c : bytes) text.push_back(static_cast<unsigned char>(c));
  Bstr source(text);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // If the call itself fails, loaded keeps its initial VARIANT_FALSE, so the one check below
  // covers both a failed call and malformed input.
  doc->loadXML(source.get(), &loaded);
  if (loaded != VARIANT_TRUE) {
    Ref<IXMLDOMParseError> error;
    Bstr reason;
    // The reason may stay null even when the error object is there, which is why a fixed text
    // stands ready.
    if (SUCCEEDED(doc->get_parseError(error.out())) && error.get() != nullptr) {
      error->get_reason(reason.out());
    }
    result.error = reason.get() != nullptr ? reason.Utf8() : "parse error";
    return result;
  }
  result.well_formed = true;
  Ref<IXMLDOMElement> root;
  if (FAILED(doc->get_documentElement(root.out())) || root.get() == nullptr) {
    return result;
  }
  Bstr root_name;
  root->get_nodeName(root_name.out());
  result.root = root_name.Utf8();
  Ref<IXMLDOMNodeList> children;
  root->get_childNodes(children.out());
  // Stays 0 when no list was returned, so the loop below does not touch a null pointer.
  long count = 0;
  if (children.get() != nullptr) children->get_length(&count);
  for (long i = 0; i < count; ++i) {
    Ref<IXMLDOMNode> node;
    if (FAILED(children->get_item(i, node.out())) || node.get() == nullptr) {
      continue;
    }
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    // Blanks are preserved, so the line breaks between elements appear as text nodes and have to
    // be passed over.
    if (type != NODE_ELEMENT) continue;
    XmlElement element;
    Bstr name;
    node->get_nodeName(name.out());
    element.name = name.Utf8();
    Ref<IXMLDOMNamedNodeMap> attributes;
    node->get_attributes(attributes.out());
    long attribute_count = 0;
    if (attributes.get() != nullptr) attributes->get_length(&attribute_count);
    for (long a = 0; a < attribute_count; ++a) {
      Ref<IXMLDOMNode> attribute;
      if (FAILED(attributes->get_item(a, attribute.out()))) continue;
      Bstr attribute_name;
      attribute->get_nodeName(attribute_name.out());
      // The node's value is the attribute as parsed; its text property
      // drops a value made of blanks only.
      VARIANT value;
      ::VariantInit(&value);
      std::string attribute_value;
      // The type tag is checked first because bstrVal is one member of a union and means something
      // only for VT_BSTR. The text is copied out before VariantClear frees it.
      if (SUCCEEDED(attribute->get_nodeValue(&value)) && value.vt == VT_BSTR &&
          value.bstrVal != nullptr) {
        attribute_value = platform::win32::WideToUtf8(
            std::wstring_view(value.bstrVal, ::SysStringLen(value.bstrVal)));
      }
      ::VariantClear(&value);
      element.attributes.emplace_back(attribute_name.Utf8(),
                                      std::move(attribute_value));
    }
    Bstr content;
    node->get_text(content.out());
    element.text = content.Utf8();
    result.children.push_back(std::move(element));
  }
  return result;
}

}  // namespace quarvik::testing
