// SPDX-License-Identifier: MIT
#include "action_sandbox.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>

#include "fuzz_support.h"
#include "hand_off/install.h"

namespace quarvik::fuzz {

// Keeps a small installation on disk and judges what an action did to it. The constructor makes
// the folders and a stub activator once; Reset then renews the platform and the work file, and has
// to run before each action, since CheckOutcome reads everything recorded and written since then.
// The outcome is judged by comparing the recorded messages and process starts with the files in
// Work.
ActionSandbox::ActionSandbox() : root_(ScratchFolder() + "/Morvane Suite") {
  std::filesystem::create_directories(root_ + "/Work");
  WriteFile(root_ + "/bin/Tondrake.Exe", "#!/bin/sh\n");
  work_file_ = root_ + "/Work/Quarvik2005.shl";
  Reset();
}

// The context holds a plain pointer to the platform, which is replaced here, so the pointer is set
// again at once. A dialog made from the context should be gone before the next call.
void ActionSandbox::Reset() {
  env_ = std::make_unique<platform::TestEnv>();
  context_.env = env_.get();
  context_.location.install_root = root_;
  context_.location.work_file_path =
      root_ + std::string(hand_off::kWorkFileTail);
  WriteFile(work_file_, kPreviousDocument);
}

std::string ActionSandbox::WorkFileBytes() const {
  return ReadFile(work_file_);
}

std::vector<std::string> ActionSandbox::Leftovers() const {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(root_ + "/Work")) {
    const std::string name = entry.path().filename().string();
    if (name != "Quarvik2005.shl") names.push_back(name);
  }
  return names;
}

// The encoding passed in takes precedence over the one the document declares. Errors are not
// printed; the caller sees only a null result.
xmlDocPtr ParseDocument(const std::string& bytes) {
  return xmlReadMemory(
      bytes.data(), static_cast<int>(bytes.size()), "work.xml", "ISO-8859-1",
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

void ActionSandbox::CheckOutcome(std::string_view argument,
                                 bool well_formed) const {
  QUARVIK_FUZZ_CHECK(env_->messages().size() <= 1,
                     "more than one message: " + env_->messages()[0] + " | " +
                         env_->messages()[1]);
  const std::vector<std::string> leftovers = Leftovers();
  QUARVIK_FUZZ_CHECK(
      leftovers.empty(),
      "a file left in Work: " + (leftovers.empty() ? "" : leftovers[0]));
  const std::string bytes = WorkFileBytes();
  const auto& starts = env_->process_starts();
  QUARVIK_FUZZ_CHECK(starts.size() <= 1, "the activator started twice");
  // No start means the action refused, and then the old document must be there byte for byte.
  if (starts.empty()) {
    QUARVIK_FUZZ_CHECK(bytes == kPreviousDocument,
                       "nothing started, yet the work file changed");
    return;
  }
  QUARVIK_FUZZ_CHECK(starts[0].argument == argument,
                     "the activator got " + starts[0].argument);
  // The first 45 bytes are the XML declaration with its line end, so the test covers both ends of
  // the document whatever lies between.
  QUARVIK_FUZZ_CHECK(bytes.starts_with(kPreviousDocument.substr(0, 45)) &&
                         bytes.ends_with("\r\n</Kalvex>\r\n"),
                     "a document handed off is not complete:\n" + bytes);
  if (!well_formed) return;
  xmlDocPtr doc = ParseDocument(bytes);
  QUARVIK_FUZZ_CHECK(doc != nullptr,
                     "a document handed off is not well formed:\n" + bytes);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  // The name belongs to the document, so it is compared before xmlFreeDoc and only the result is
  // kept for the check.
  const bool kalvex =
      root != nullptr &&
      std::string_view(reinterpret_cast<const char*>(root->name)) == "Kalvex";
  xmlFreeDoc(doc);
  QUARVIK_FUZZ_CHECK(kalvex, "the document's root is not Kalvex");
}

}  // namespace quarvik::fuzz
