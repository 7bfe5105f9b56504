// SPDX-License-Identifier: MIT
// Parses a command document as ISO-8859-1 XML with libxml2, so tests can
// check that what was written is well-formed and reads back as meant.
#ifndef QUARVIK_TESTS_HAND_OFF_XML_CHECK_H_
#define QUARVIK_TESTS_HAND_OFF_XML_CHECK_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvik::testing {

// One child element of the root, its texts decoded to UTF-8.
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;

  // The value of attribute `name`; "" when it has none.
  std::string Attribute(std::string_view name) const;
};

struct XmlDocument {
  bool well_formed = false;
  std::string error;  // libxml2's message when not well-formed
  std::string root;
  std::vector<XmlElement> children;
};

// Parses `bytes` with the encoding ISO-8859-1 and no network access.
XmlDocument ParseLatin1Xml(std::string_view bytes);

// Success when `bytes` parse as ISO-8859-1 XML with the root element Kalvex.
::testing::AssertionResult IsKalvexDocument(std::string_view bytes);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_HAND_OFF_XML_CHECK_H_
