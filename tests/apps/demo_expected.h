// SPDX-License-Identifier: MIT
// What the three actions of the demo hand to Morvane from the sample map
// (samples/demo), byte for byte: shared by the in-process checks of the sample
// and the end-to-end run of `quarvik2005 demo`.
#ifndef QUARVIK_TESTS_APPS_DEMO_EXPECTED_H_
#define QUARVIK_TESTS_APPS_DEMO_EXPECTED_H_

#include <string>

namespace quarvik::testing {

// The press of the demo's hotlink, in device pixels; 15 pixels on it is
// boring B-104.
inline constexpr int kDemoPressX = 285;
inline constexpr int kDemoPressY = 385;

// The section the demo asks for (ISO-8859-1 bytes below; UTF-8 as typed).
inline constexpr char kDemoCompany[] = "N\xC3\xB8rre Geoteknik";
inline constexpr char kDemoJob[] = "J-2005-17";
inline constexpr char kDemoSection[] = "A1";

inline std::string DemoHotlinkDocument() {
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
         "<Kalvex>\r\n"
         " <DB DB=\"BORINGDB\"/>\r\n"
         " <Form FormPage=\"12\" FormRelation=\"130\" "
         "FormWhere=\"COM='Vestjysk "
         "Boring' AND JOB='J-2005-21' AND BOR='B-104'\"/>\r\n"
         "</Kalvex>\r\n";
}

inline std::string DemoSectionDocument() {
  const std::string keys = "project=\"J-2005-17\" align=\"A1\"";
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
         "<Kalvex>\r\n"
         " <DB DB=\"SectionDB\"/>\r\n"
         " <SQL>Delete from sec where scom=\"N\xF8rre Geoteknik\" and "
         "sjob=\"J-2005-17\" and sect=\"A1\"</SQL>\r\n"
         " <com com=\"N\xF8rre Geoteknik\"/>\r\n"
         " <job com=\"N\xF8rre Geoteknik\" job=\"J-2005-17\"/>\r\n"
         " <sec scom=\"N\xF8rre Geoteknik\" sjob=\"J-2005-17\" sect=\"A1\" "
         "dist=\"100\" " +
         keys +
         " rcode=\"4\"/>\r\n"
         " <SQL>Delete from ali where project=\"J-2005-17\" and "
         "align=\"A1\"</SQL>\r\n"
         " <pro project=\"J-2005-17\"/>\r\n"
         " <ali " +
         keys +
         "/>\r\n"
         " <aco " +
         keys +
         " stat=\"0\" x=\"551500\" y = \"6201500\"/>\r\n"
         " <aco " +
         keys +
         " stat=\"1\" x=\"554500\" y = \"6204200\"/>\r\n"
         " <aco " +
         keys +
         " stat=\"2\" x=\"558500\" y = \"6206500\"/>\r\n"
         " <Form FormPage=\"198\" FormRelation=\"1317\" "
         "FormWhere=\"scom='N\xF8rre "
         "Geoteknik' and sjob='J-2005-17' and sect='A1'\"/>\r\n"
         "</Kalvex>\r\n";
}

inline std::string DemoSelectionDocument() {
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
         "<Kalvex>\r\n"
         " <DB DB=\"SelectionDB\"/>\r\n"
         " <SQL>Delete from Selections where Selection='900'</SQL>\r\n"
         " <Selections Selection=\"900\" Description=\"ArcGIS\"/>\r\n"
         " <SelectedItems SelectionId=\"900\" com=\"N&#248;rre Geoteknik\" "
         "job=\"J-2005-17\" bor=\"B-103\"/>\r\n"
         " <SelectedItems SelectionId=\"900\" com=\"Vestjysk Boring\" "
         "job=\"J-2005-21\" bor=\"B-105\"/>\r\n"
         " <SelectedItems SelectionId=\"900\" com=\"&#197;lborg Jord &amp; "
         "Milj&#248;\" job=\"J-2004-03\" bor=\"B-107\"/>\r\n"
         " <Form FormPage=\"198\" FormRelation=\"1315\" "
         "FormWhere=\"selection='900'\"/>\r\n"
         "</Kalvex>\r\n";
}

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_APPS_DEMO_EXPECTED_H_
