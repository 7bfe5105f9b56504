// SPDX-License-Identifier: MIT
// The load test's reader: reads the work file whole, again and again, until
// STOP exists. Each read must be a complete document (the declaration first,
// the root's end last, well formed for libxml2 as ISO-8859-1); a missing
// file counts apart. Prints "reads=R torn=T missing=M distinct=D": D the
// number of different selection numbers seen.
//   usage: quarvik_load_reader WORK_FILE STOP
#include <libxml/parser.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quarvik_load_reader WORK_FILE STOP\n";
    return 2;
  }
  const std::string work_file = argv[1];
  const std::filesystem::path stop = argv[2];
  long reads = 0, torn = 0, missing = 0;
  std::set<std::string> seen;
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";
  const std::string tail = "</Kalvex>\r\n";
  while (!std::filesystem::exists(stop)) {
    std::ifstream in(work_file, std::ios::binary);
    if (!in) {
      ++missing;
      continue;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    ++reads;
    xmlDocPtr doc = xmlReadMemory(
        bytes.data(), static_cast<int>(bytes.size()), "work.xml", "ISO-8859-1",
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool complete =
        doc != nullptr && bytes.starts_with(head) && bytes.ends_with(tail);
    if (doc != nullptr) xmlFreeDoc(doc);
    if (!complete) {
      ++torn;
      continue;
    }
    const size_t at = bytes.find("SelectionId=\"");
    if (at != std::string::npos) {
      seen.insert(bytes.substr(at + 13, bytes.find('"', at + 13) - at - 13));
    }
  }
  std::cout << "reads=" << reads << " torn=" << torn << " missing=" << missing
            << " distinct=" << seen.size() << std::endl;
  return 0;
}
