// SPDX-License-Identifier: MIT
// The Kalvex document check over whichever XML parser the platform's build
// of xml_check uses.
#include "hand_off/xml_check.h"

namespace quarvik::testing {

::testing::AssertionResult IsKalvexDocument(std::string_view bytes) {
  const XmlDocument doc = ParseLatin1Xml(bytes);
  if (!doc.well_formed) {
    return ::testing::AssertionFailure()
           << "not well-formed ISO-8859-1 XML: " << doc.error;
  }
  if (doc.root != "Kalvex") {
    return ::testing::AssertionFailure() << "root element is " << doc.root;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quarvik::testing
