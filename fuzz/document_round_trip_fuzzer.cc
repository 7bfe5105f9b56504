// SPDX-License-Identifier: MIT
// A document round trip: random company, job and section texts typed into
// the section dialog, or random com, job and bor values of a data set's
// records saved as a selection, each of any characters. Properties: the
// action either hands off a document that libxml2 parses as ISO-8859-1 and
// that gives back exactly the values put in (attributes, the SQL statements'
// text), or refuses with one message, starts nothing and leaves the previous
// document; it refuses only values it cannot carry (an empty key, a
// character XML cannot hold).
#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "action_sandbox.h"
#include "fuzz_support.h"
#include "map_host/map_session.h"
#include "section/frm_select_by_line.h"
#include "selection/frm_insert_selection.h"

namespace {

using quarvik::fuzz::ActionSandbox;
using quarvik::map_host::MapSession;

// Puts random texts through one of two dialogs and compares the document handed off with what went
// in. Text draws the values, with AppendUtf8 encoding each character; a round trip then resets the
// sandbox, works the dialog and lets CheckOutcome test the general rules. After that
// HasUncarriable tells whether a refusal was justified, and for a document handed off Parsed and
// Expect compare the values one by one. Both round trips share one sandbox and the scratch folder,
// so each run rewrites what it depends on.
void AppendUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A text of any characters (never a lone surrogate: the host's texts are
// Unicode), with the characters escaping gets wrong made likely.
std::string Text(FuzzedDataProvider& input, bool allow_nul) {
  std::string text;
  // This counts draws and not bytes, as one draw can add a snippet or a character of up to four
  // bytes. Once the input is used up the provider returns the lower bound, so later texts come out
  // empty.
  const int length = input.ConsumeIntegralInRange(0, 24);
  for (int i = 0; i < length && input.remaining_bytes() > 0; ++i) {
    uint32_t c = 0;
    // Cases 4 and 5 both land in the default, which makes the full Unicode range twice as likely
    // as each other kind.
    switch (input.ConsumeIntegralInRange(0, 5)) {
      case 0:
        c = input.ConsumeIntegralInRange<uint32_t>(0x20, 0x7E);
        break;
      case 1:
        // Markup characters and line ends, Danish letters that Latin-1 has, the euro sign that it
        // lacks, and U+FFFE and U+FFFF, which XML forbids.
        c = input.PickValueInArray<uint32_t>(
            {'&',  '<',    '>',    '"',    '\'', ']',    '\t', '\r',
             '\n', ';',    '#',    0xE6,   0xF8, 0xE5,   0xC6, 0xD8,
             0xC5, 0x20AC, 0xFFFE, 0xFFFF, 0x85, 0x2028, 0xA0});
        break;
      case 2:
        // The range takes in the control characters, which makes refusals common enough to be
        // tested.
        c = input.ConsumeIntegralInRange<uint32_t>(0, 0xFF);
        break;
      case 3: {
        // A snippet that looks like markup or a reference.
        text += input.PickValueInArray<std::string>(
            {"]]>", "&amp;", "&#230;", "&#10;", "&JOB", "&COM", "<![CDATA[",
             "--", "\r\n", "\"\""});
        // The snippet is already in the text, so the AppendUtf8 call below must be skipped.
        continue;
      }
      default:
        c = input.ConsumeIntegralInRange<uint32_t>(0, 0x10FFFF);
        // AppendUtf8 would turn a surrogate into three bytes that are not valid UTF-8, so U+FFFD
        // takes its place.
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    }
    // Records pass through OGR, whose strings end at the first NUL; such a value would be cut
    // short before the dialog saw it. The section dialog gets its texts directly and may receive
    // one.
    if (c == 0 && !allow_nul) c = ' ';
    AppendUtf8(c, text);
  }
  return text;
}

// A character XML 1.0 cannot carry.
bool HasUncarriable(const std::string& text) {
  // Going byte by byte is enough: in UTF-8 each byte of a longer character is 0x80 or above, so a
  // byte below 0x20 is a control character of its own.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      return true;
    }
    // These are U+FFFE and U+FFFF in UTF-8: AppendUtf8 makes EF, BF, BE of 0xFFFE. Near the end of
    // the text compare sees fewer than three bytes and finds no match.
    if (text.compare(i, 3, "\xEF\xBF\xBE") == 0 ||
        text.compare(i, 3, "\xEF\xBF\xBF") == 0) {
      return true;
    }
  }
  return false;
}

// Builds the SQL literal expected in the document, with the quote doubled inside: the value a"b
// with a double quote gives "a""b".
std::string Doubled(const std::string& value, char quote) {
  std::string literal(1, quote);
  for (char c : value) {
    literal += c;
    if (c == quote) literal += c;
  }
  return literal + quote;
}

// An absent attribute gets a text of its own, so it is not mistaken for one that is present but
// empty. The value comes back with its references resolved, as a copy that has to be freed.
std::string Property(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  if (value == nullptr) return "(absent)";
  std::string text = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return text;
}

// Gathers the text and CDATA sections below the node with references resolved, so the comparison
// does not depend on how the writer escaped them.
std::string Content(xmlNodePtr node) {
  xmlChar* value = xmlNodeGetContent(node);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The root's child elements, or an empty list after a failed parse.
struct Parsed {
  explicit Parsed(const std::string& bytes)
      : doc(quarvik::fuzz::ParseDocument(bytes)) {
    QUARVIK_FUZZ_CHECK(doc != nullptr, "not well formed:\n" + bytes);
    for (xmlNodePtr node = xmlDocGetRootElement(doc)->children; node != nullptr;
         node = node->next) {
      // The line ends and indents between elements are text nodes of the tree and are passed over.
      if (node->type == XML_ELEMENT_NODE) elements.push_back(node);
    }
  }
  // The nodes belong to the document, so those in `elements` and those from Find are valid only as
  // long as this object lives.
  ~Parsed() { xmlFreeDoc(doc); }
  // Counts from 0 among the elements of that name; the decrement runs only after the name has
  // matched. With nth = 1 the first match lowers it to 0 and the second is returned.
  xmlNodePtr Find(const char* name, int nth = 0) const {
    for (xmlNodePtr node : elements) {
      if (std::string_view(reinterpret_cast<const char*>(node->name)) == name &&
          nth-- == 0) {
        return node;
      }
    }
    quarvik::fuzz::Fail(std::string("no element ") + name);
  }
  xmlDocPtr doc;
  std::vector<xmlNodePtr> elements;
};

void Expect(const std::string& got, const std::string& want, const char* what) {
  QUARVIK_FUZZ_CHECK(got == want, std::string(what) + ": read back '" + got +
                                      "', put in '" + want + "'");
}

// Types the three texts into the section dialog over a map that is otherwise in order, so that
// only the texts can justify a refusal.
void RoundTripSection(ActionSandbox& sandbox, FuzzedDataProvider& input) {
  const std::string company = Text(input, true);
  const std::string job = Text(input, true);
  const std::string section = Text(input, true);
  // The selected line runs from x = 900 to 1100 at y = 1000, straight through the one boring at
  // (1000, 1000) that LLVMFuzzerInitialize wrote, so the distance of 10 entered below finds it.
  const std::string map =
      "{\"maps\": [{\"extent\": [0, 0, 4000, 3200], \"layers\": [{\"name\": "
      "\"Borings\", \"source\": \"data/borings.geojson\"}], \"graphics\": "
      "[{\"geometry\": \"LINESTRING (900 1000, 1100 1000)\", \"selected\": "
      "true}]}]}";
  std::unique_ptr<MapSession> session =
      MapSession::LoadFromText(map, quarvik::fuzz::ScratchFolder(), "map.json");
  sandbox.Reset();
  {
    // The dialog lives in a block of its own and is destroyed before the outcome is judged.
    quarvik::section::frmSelectByLine dialog(sandbox.context());
    dialog.SetApplication(session->Application());
    dialog.Show();
    dialog.SetText(quarvik::section::kCompanyBox, company);
    dialog.SetText(quarvik::section::kJobBox, job);
    dialog.SetText(quarvik::section::kSectionBox, section);
    dialog.SetText(quarvik::section::kDistanceBox, "10");
    dialog.SetListIndex(quarvik::section::kLayerList, 0);
    dialog.Click(quarvik::section::kOkButton);
  }
  sandbox.CheckOutcome("F6");
  // The rule is tested both ways: a refusal needs one of these reasons, and a document handed off
  // must have none of them.
  const bool refusable = company.empty() || job.empty() || section.empty() ||
                         HasUncarriable(company) || HasUncarriable(job) ||
                         HasUncarriable(section);
  if (sandbox.env().process_starts().empty()) {
    QUARVIK_FUZZ_CHECK(
        refusable && sandbox.env().messages().size() == 1,
        "refused values it can carry: " + (sandbox.env().messages().empty()
                                               ? std::string("(no message)")
                                               : sandbox.env().messages()[0]));
    return;
  }
  QUARVIK_FUZZ_CHECK(!refusable, "handed off values it cannot carry");
  const Parsed parsed(sandbox.WorkFileBytes());
  // The statement quotes its values with double quotes and FormWhere below with single ones, so a
  // value holding either kind tests the doubling in one of them.
  Expect(Content(parsed.Find("SQL")),
         "Delete from sec where scom=" + Doubled(company, '"') + " and sjob=" +
             Doubled(job, '"') + " and sect=" + Doubled(section, '"'),
         "the delete statement");
  // A parser turns a raw tab or line end in an attribute into a space, so these values match only
  // if they were written as character references.
  Expect(Property(parsed.Find("com"), "com"), company, "com@com");
  Expect(Property(parsed.Find("job"), "job"), job, "job@job");
  xmlNodePtr sec = parsed.Find("sec");
  Expect(Property(sec, "scom"), company, "sec@scom");
  Expect(Property(sec, "sjob"), job, "sec@sjob");
  Expect(Property(sec, "sect"), section, "sec@sect");
  Expect(Property(parsed.Find("Form"), "FormWhere"),
         "scom=" + Doubled(company, '\'') + " and sjob=" + Doubled(job, '\'') +
             " and sect=" + Doubled(section, '\''),
         "Form@FormWhere");
}

// Writes one to four records to a GeoJSON file, opens it as a layer with all of them selected,
// saves the selection and looks for each record in the document.
void RoundTripSelection(ActionSandbox& sandbox, FuzzedDataProvider& input) {
  struct Record {
    std::string com, job, bor;
  };
  std::vector<Record> records(input.ConsumeIntegralInRange(1, 4));
  std::string features;
  std::string ids;
  for (size_t i = 0; i < records.size(); ++i) {
    records[i] = {Text(input, false), Text(input, false), Text(input, false)};
    // The number is the feature's id, its x coordinate and its entry in the selection: the second
    // record has id 2 and lies at (2, 1).
    const std::string id = std::to_string(i + 1);
    features += (i ? ", " : "") +
                std::string("{\"type\": \"Feature\", \"id\": ") + id +
                ", \"properties\": {\"com\": " +
                quarvik::fuzz::JsonString(records[i].com) +
                ", \"job\": " + quarvik::fuzz::JsonString(records[i].job) +
                ", \"bor\": " + quarvik::fuzz::JsonString(records[i].bor) +
                "}, \"geometry\": {\"type\": \"Point\", \"coordinates\": [" +
                id + ", 1]}}";
    ids += (i ? ", " : "") + id;
  }
  // The file is replaced in each run, so it has to be written before the session opens it.
  quarvik::fuzz::WriteFile(
      quarvik::fuzz::ScratchFolder() + "/data/records.geojson",
      "{\"type\": \"FeatureCollection\", \"features\": [" + features + "]}");
  // DATE_AS_STRING keeps OGR from reading a text that looks like a date as a date field, which
  // could come back in another form.
  const std::string map =
      "{\"maps\": [{\"extent\": [0, 0, 10, 10], \"layers\": [{\"name\": "
      "\"Records\", \"source\": \"data/records.geojson\", \"openOptions\": "
      "{\"DATE_AS_STRING\": \"YES\"}, \"selection\": [" +
      ids + "]}]}]}";
  std::unique_ptr<MapSession> session =
      MapSession::LoadFromText(map, quarvik::fuzz::ScratchFolder(), "map.json");
  sandbox.Reset();
  {
    quarvik::selection::frmInsertSelection dialog(sandbox.context());
    dialog.SetApplication(session->Application());
    dialog.Show();
    dialog.Click(quarvik::selection::kSaveButton);
  }
  sandbox.CheckOutcome("F7");
  // Unlike in the section dialog, an empty value is no reason to refuse here.
  bool refusable = false;
  for (const Record& r : records) {
    refusable = refusable || HasUncarriable(r.com) || HasUncarriable(r.job) ||
                HasUncarriable(r.bor);
  }
  if (sandbox.env().process_starts().empty()) {
    QUARVIK_FUZZ_CHECK(
        refusable && sandbox.env().messages().size() == 1,
        "refused records it can carry: " + (sandbox.env().messages().empty()
                                                ? std::string("(no message)")
                                                : sandbox.env().messages()[0]));
    return;
  }
  QUARVIK_FUZZ_CHECK(!refusable, "handed off records it cannot carry");
  const Parsed parsed(sandbox.WorkFileBytes());
  for (size_t i = 0; i < records.size(); ++i) {
    // The items are expected in the order of the records, which is also the order of the ids in
    // the selection.
    xmlNodePtr item = parsed.Find("SelectedItems", static_cast<int>(i));
    Expect(Property(item, "SelectionId"), "900", "SelectionId");
    Expect(Property(item, "com"), records[i].com, "SelectedItems@com");
    Expect(Property(item, "job"), records[i].job, "SelectedItems@job");
    Expect(Property(item, "bor"), records[i].bor, "SelectedItems@bor");
  }
}

}  // namespace

// libFuzzer calls this once before the first input, so GDAL is set up and the borings are on disk
// before a map is loaded.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quarvik::fuzz::QuietGdal();
  quarvik::fuzz::WriteFile(
      quarvik::fuzz::ScratchFolder() + "/data/borings.geojson",
      "{\"type\": \"FeatureCollection\", \"features\": [{\"type\": "
      "\"Feature\", \"id\": 1, \"properties\": {\"bor\": \"B1\"}, "
      "\"geometry\": {\"type\": \"Point\", \"coordinates\": [1000, "
      "1000]}}]}");
  return 0;
}

// An empty input is valid too: ConsumeBool then gives false, and the selection round trip runs
// with one record of three empty texts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ActionSandbox sandbox;
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    RoundTripSection(sandbox, input);
  } else {
    RoundTripSelection(sandbox, input);
  }
  return 0;
}
